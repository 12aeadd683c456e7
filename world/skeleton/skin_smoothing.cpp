#include "world/skeleton/skin_smoothing.h"

#include <unordered_set>
#include <vector>

#include "geometry/mesh/mesh_object.h"

namespace kro {
namespace {

constexpr int32_t kVoteQuorum = 3;

// The mesh's undirected edges in first-seen order: per face (v0, v1), (v1, v2),
// (v2, v0), each pair once in either order. Corners outside the vertex array
// make no edge.
std::vector<std::pair<int32_t, int32_t>> uniqueEdges(const MeshObject& mesh) {
  std::vector<std::pair<int32_t, int32_t>> edges;
  edges.reserve(static_cast<size_t>(mesh.faceCount) * 3);
  std::unordered_set<uint64_t> seen;
  seen.reserve(static_cast<size_t>(mesh.faceCount) * 3);
  const uint32_t limit = static_cast<uint32_t>(mesh.vertexCount);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const uint32_t* const v = mesh.faces[f].v;
    for (int32_t e = 0; e < 3; ++e) {
      const uint32_t a = v[e];
      const uint32_t b = v[(e + 1) % 3];
      if (a >= limit || b >= limit) continue;
      const uint64_t key = a < b ? (static_cast<uint64_t>(a) << 32 | b) : (static_cast<uint64_t>(b) << 32 | a);
      if (!seen.insert(key).second) continue;
      edges.emplace_back(static_cast<int32_t>(a), static_cast<int32_t>(b));
    }
  }
  return edges;
}

}  // namespace

int32_t smoothSkinBones(MeshObject* mesh) {
  const std::vector<std::pair<int32_t, int32_t>> edges = uniqueEdges(*mesh);
  // Per-vertex neighbour lists in edge order (compressed rows): the other end
  // of every edge at the vertex, each once.
  const size_t n = static_cast<size_t>(mesh->vertexCount);
  std::vector<int32_t> start(n + 1, 0);
  for (const auto& e : edges) {
    ++start[e.first + 1];
    if (e.second != e.first) ++start[e.second + 1];
  }
  for (size_t v = 0; v < n; ++v) start[v + 1] += start[v];
  std::vector<int32_t> neighbours(static_cast<size_t>(start[n]));
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  for (const auto& e : edges) {
    neighbours[fill[e.first]++] = e.second;
    if (e.second != e.first) neighbours[fill[e.second]++] = e.first;
  }

  int32_t changed = 0;
  for (size_t v = 0; v < n; ++v) {
    int32_t votes[kSkinVoteSlots] = {};
    for (int32_t k = start[v]; k < start[v + 1]; ++k) {
      const int32_t bone = mesh->vertices[neighbours[k]].bones[0] / 4;
      if (bone < kSkinVoteSlots) ++votes[bone];
    }
    int32_t best = 0;
    for (int32_t slot = 1; slot < kSkinVoteSlots; ++slot) {
      if (votes[slot] > votes[best]) best = slot;
    }
    uint8_t& own = mesh->vertices[v].bones[0];
    if (votes[best] >= kVoteQuorum && own != 4 * best) {
      own = static_cast<uint8_t>(4 * best);
      changed = 1;
    }
  }
  return changed;
}

}  // namespace kro
