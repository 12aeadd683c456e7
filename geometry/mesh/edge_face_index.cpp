#include "geometry/mesh/edge_face_index.h"

#include <algorithm>

#include "geometry/mesh/mesh_object.h"

namespace kro {

EdgeFaceIndex::EdgeFaceIndex(const MeshObject& mesh) : mesh_(mesh) {
  const size_t count = 3 * static_cast<size_t>(std::max(mesh.faceCount, 0));
  // About one edge per bucket; consecutive vertices take neighbouring buckets.
  size_t buckets = 1;
  while (buckets < count) buckets *= 2;
  bucketMask_ = static_cast<uint32_t>(buckets - 1);
  start_.assign(buckets + 1, 0);
  edges_.resize(count);
  // The edges in face order first, then placed bucket by bucket (a counting
  // sort, which keeps face order within a bucket).
  std::vector<Edge> inOrder(count);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const uint32_t* v = mesh.faces[f].v;
    for (int k = 0; k < 3; ++k) {
      inOrder[3 * static_cast<size_t>(f) + static_cast<size_t>(k)] = Edge{v[k], v[(k + 1) % 3], f};
      ++start_[(v[k] & bucketMask_) + 1];
    }
  }
  for (size_t b = 0; b < buckets; ++b) start_[b + 1] += start_[b];
  std::vector<int32_t> next(start_.begin(), start_.end() - 1);
  for (const Edge& e : inOrder) edges_[static_cast<size_t>(next[e.from & bucketMask_]++)] = e;
}

int32_t EdgeFaceIndex::faceAcross(int32_t f, uint32_t from, uint32_t to) const {
  // The first match in the bucket is the lowest face; f itself may hold the
  // reversed edge (a face with a repeated corner).
  const uint32_t b = to & bucketMask_;
  for (int32_t i = start_[b]; i < start_[b + 1]; ++i) {
    const Edge& e = edges_[static_cast<size_t>(i)];
    if (e.from == to && e.to == from && e.face != f) return e.face;
  }
  return -1;
}

void EdgeFaceIndex::neighbours(int32_t f, int32_t* out) const {
  const uint32_t* v = mesh_.faces[f].v;
  for (int k = 0; k < 3; ++k) out[k] = faceAcross(f, v[k], v[(k + 1) % 3]);
}

}  // namespace kro
