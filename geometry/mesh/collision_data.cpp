// The per-mesh data of the triangle-mesh collision tests: face radii, the edge
// list over welded vertices and the per-face edge-owner flags. Bodies are made
// from scene-sized meshes, so the weld map runs through a point grid and the
// edge tests through a hash of directed edges; both give exactly the results of
// comparing every pair in index order.
#include <algorithm>
#include <utility>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/mesh/point_grid.h"
#include "geometry/tolerances.h"
#include "geometry/vector_ops.h"

namespace kro {
namespace {

// The directed edges (from, to) met so far, as a set. Start vertices own home
// runs of slots in index order, so that the faces of a mesh, which mostly meet
// vertices of nearby indices one after the other, probe nearby memory.
class DirectedEdgeSet {
 public:
  DirectedEdgeSet(size_t expected, size_t vertices) {
    size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    keys.assign(slots, kFree);
    // Slots per start vertex in 16.16 fixed point.
    homeScale = (static_cast<uint64_t>(slots) << 16) / (vertices > 0 ? vertices : 1);
  }

  bool contains(int32_t from, int32_t to) const { return keys[find(from, to)] != kFree; }

  void insert(int32_t from, int32_t to) { keys[find(from, to)] = keyOf(from, to); }

 private:
  // Vertex indices are below 2^31, so no pair packs to all ones.
  static constexpr uint64_t kFree = ~uint64_t{0};

  static uint64_t keyOf(int32_t from, int32_t to) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
  }

  // The slot holding the edge, or the free slot where it would go.
  size_t find(int32_t from, int32_t to) const {
    const uint64_t key = keyOf(from, to);
    const size_t mask = keys.size() - 1;
    const uint64_t home = (static_cast<uint64_t>(static_cast<uint32_t>(from)) * homeScale) >> 16;
    const uint64_t spread = (static_cast<uint32_t>(to) * 0x9E3779B9u) >> 29;
    size_t s = static_cast<size_t>(home + spread) & mask;
    while (keys[s] != kFree && keys[s] != key) s = (s + 1) & mask;
    return s;
  }

  std::vector<uint64_t> keys;
  uint64_t homeScale = 0;
};

bool close(const Vec3& a, const Vec3& b, float tolerance) { return sub3(a, b).length() < tolerance; }

// The earlier vertices closer than tolerance, per vertex in descending order,
// found bucket by bucket in the order the grid keeps in memory. False when
// there are more than `limit` pairs (large clusters of coincident points).
bool closeEarlierLists(const PointGrid& grid, size_t count, float tolerance, size_t limit,
                       std::vector<int32_t>& start, std::vector<int32_t>& lists) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const PointGrid::Entry& e : grid.entries()) {
    bool full = false;
    grid.forEachNeighbourBucket(e, [&](const PointGrid::Entry* j, const PointGrid::Entry* end) {
      for (; j != end && j->index < e.index && !full; ++j) {
        if (!close(e.position, j->position, tolerance)) continue;
        pairs.emplace_back(e.index, j->index);
        full = pairs.size() > limit;
      }
    });
    if (full) return false;
  }
  // Two cells may share a bucket, so a pair can be found twice.
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  start.assign(count + 1, 0);
  for (const auto& p : pairs) ++start[static_cast<size_t>(p.first) + 1];
  for (size_t i = 0; i < count; ++i) start[i + 1] += start[i];
  lists.resize(pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) lists[k] = pairs[k].second;
  return true;
}

// rep(i): the vertex that i welds to. Every vertex i in order takes the last
// earlier representative (rep(j) = j) closer than tolerance, else itself. The
// close pairs are found first in the grid's memory order; the choice then runs
// in index order, where the representatives of earlier vertices are settled.
// A mesh with large clusters of coincident points searches the grid in index
// order instead, which needs no memory per pair.
std::vector<int32_t> weldMap(const MeshObject& mesh, float tolerance) {
  const size_t count = static_cast<size_t>(mesh.vertexCount > 0 ? mesh.vertexCount : 0);
  std::vector<int32_t> rep(count);
  for (size_t i = 0; i < count; ++i) rep[i] = static_cast<int32_t>(i);
  const PointGrid grid(mesh.vertices, mesh.vertexCount, tolerance);
  std::vector<int32_t> start;
  std::vector<int32_t> lists;
  if (closeEarlierLists(grid, count, tolerance, 8 * count + 64, start, lists)) {
    for (size_t i = 0; i < count; ++i) {
      for (int32_t k = start[i]; k < start[i + 1]; ++k) {
        const int32_t j = lists[static_cast<size_t>(k)];
        if (rep[static_cast<size_t>(j)] == j) {
          rep[i] = j;
          break;
        }
      }
    }
    return rep;
  }
  for (size_t i = 0; i < count; ++i) {
    const PointGrid::Entry* const e = grid.entryOf(static_cast<int32_t>(i));
    if (e == nullptr) continue;
    int32_t last = -1;
    grid.forEachNeighbourBucket(*e, [&](const PointGrid::Entry* begin, const PointGrid::Entry* end) {
      const PointGrid::Entry* j =
          std::lower_bound(begin, end, e->index, [](const PointGrid::Entry& c, int32_t k) { return c.index < k; });
      // From the highest earlier index down: the first match is the last one.
      while (j != begin && (j - 1)->index > last) {
        --j;
        if (rep[static_cast<size_t>(j->index)] == j->index && close(e->position, j->position, tolerance)) {
          last = j->index;
        }
      }
    });
    if (last >= 0) rep[i] = last;
  }
  return rep;
}

void computeFaceRadii(MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    MeshFace& face = mesh.faces[f];
    const Vec3& p0 = mesh.vertices[face.v[0]].position;
    const Vec3& p1 = mesh.vertices[face.v[1]].position;
    const Vec3& p2 = mesh.vertices[face.v[2]].position;
    const Vec3 c((p0.x + p1.x + p2.x) / 3.0f, (p0.y + p1.y + p2.y) / 3.0f, (p0.z + p1.z + p2.z) / 3.0f);
    const double r = std::max(sub3(p0, c).length(), std::max(sub3(p1, c).length(), sub3(p2, c).length()));
    face.radius = static_cast<float>(r);
  }
}

}  // namespace

void MeshObject::buildCollisionData(const Tolerances& t) {
  computeFaceRadii(*this);

  if (collision != nullptr) {
    delete[] collision->edges;
    delete[] collision->spareEdges;
    delete collision;
  }
  // The spare array is never read; it stays unallocated.
  const int32_t capacity = 3 * (faceCount > 0 ? faceCount : 0);
  collision = new CollisionData{new CollisionEdge[static_cast<size_t>(capacity)], 0, nullptr, 0, capacity};

  const std::vector<int32_t> rep = weldMap(*this, t.point);
  // An edge met in the opposite direction before adds nothing; one met again in
  // the same direction is appended again.
  DirectedEdgeSet met(static_cast<size_t>(capacity), rep.size());
  for (int32_t f = 0; f < faceCount; ++f) {
    const MeshFace& face = faces[f];
    for (int k = 0; k < 3; ++k) {
      const int32_t a = rep[face.v[k]];
      const int32_t b = rep[face.v[(k + 1) % 3]];
      if (met.contains(b, a)) continue;
      collision->edges[collision->edgeCount++] = CollisionEdge{a, b, 0};
      met.insert(a, b);
    }
  }
  // The owner flag of an edge sits on each face that has it in a recorded
  // direction: the face that met it first.
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    for (int k = 0; k < 3; ++k) {
      face.neighbour[k] = met.contains(rep[face.v[k]], rep[face.v[(k + 1) % 3]]) ? 1 : 0;
    }
  }
}

}  // namespace kro
