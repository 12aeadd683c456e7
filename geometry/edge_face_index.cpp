#include "geometry/edge_face_index.h"

#include <algorithm>

#include "geometry/mesh_object.h"

namespace kro {
namespace {

uint64_t edgeKey(uint32_t from, uint32_t to) { return (static_cast<uint64_t>(from) << 32) | to; }

}  // namespace

EdgeFaceIndex::EdgeFaceIndex(const MeshObject& mesh) : mesh_(mesh) {
  edges_.reserve(3 * static_cast<size_t>(std::max(mesh.faceCount, 0)));
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const uint32_t* v = mesh.faces[f].v;
    for (int k = 0; k < 3; ++k) edges_.emplace_back(edgeKey(v[k], v[(k + 1) % 3]), f);
  }
  std::sort(edges_.begin(), edges_.end());
}

int32_t EdgeFaceIndex::faceAcross(int32_t f, uint32_t from, uint32_t to) const {
  const uint64_t key = edgeKey(to, from);
  // Faces holding the edge follow in face order; f itself may hold it (a face
  // with a repeated corner), even more than once.
  auto it = std::lower_bound(edges_.begin(), edges_.end(), std::make_pair(key, INT32_MIN));
  while (it != edges_.end() && it->first == key && it->second == f) ++it;
  return it != edges_.end() && it->first == key ? it->second : -1;
}

void EdgeFaceIndex::neighbours(int32_t f, int32_t* out) const {
  const uint32_t* v = mesh_.faces[f].v;
  for (int k = 0; k < 3; ++k) out[k] = faceAcross(f, v[k], v[(k + 1) % 3]);
}

}  // namespace kro
