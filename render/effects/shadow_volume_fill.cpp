// VertexBufferContainer::fillShadowVolume: every edge of a mesh as a quad of
// two vertex pairs, one per face of the edge, each pair with its face's normal
// and u = 1 when the vertex shader may push it away from the light; plus a cap
// per face. The shader extrudes the pairs that face away, so only silhouette
// quads open into walls; no silhouette is found on the processor.
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

namespace {

// An undirected edge in the direction of the face that met it first.
struct VolumeEdge {
  uint32_t a;
  uint32_t b;
};

// First face of each directed edge (from, to), and the edges in the order
// they are first met in either direction. A sparse map in place of a dense
// vertex x vertex table, which would need 4 V^2 bytes.
class EdgeFaces {
 public:
  explicit EdgeFaces(const MeshObject& mesh) {
    faceOf.reserve(3 * static_cast<size_t>(mesh.faceCount));
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
      const uint32_t* v = mesh.faces[f].v;
      if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
      for (int k = 0; k < 3; ++k) addDirected(v[k], v[(k + 1) % 3], f);
    }
  }

  // The face with the directed edge from -> to, -1 when none has it.
  int32_t face(uint32_t from, uint32_t to) const {
    const auto found = faceOf.find(key(from, to));
    return found == faceOf.end() ? -1 : found->second;
  }

  std::vector<VolumeEdge> edges;

 private:
  static uint64_t key(uint32_t from, uint32_t to) { return (static_cast<uint64_t>(from) << 32) | to; }

  // A directed edge keeps the first face that has it; a new undirected edge
  // is recorded when neither direction was seen.
  void addDirected(uint32_t a, uint32_t b, int32_t f) {
    if (!faceOf.emplace(key(a, b), f).second) return;
    if (face(b, a) < 0) edges.push_back(VolumeEdge{a, b});
  }

  std::unordered_map<uint64_t, int32_t> faceOf;
};

// What one volume vertex copies: its mesh vertex, normal, u and face.
struct VolumeVertex {
  uint32_t source;
  Vec3 normal;
  float u;
  float v;
  int32_t face;
};

void writeVolumeVertex(VertexBufferContainer& c, const MeshObject& mesh, int32_t i, const VolumeVertex& w) {
  const MeshVertex& source = mesh.vertices[w.source];
  c.vertexSource[i] = static_cast<int32_t>(w.source);
  c.vertexAux[i] = w.face;
  c.setUV(i, w.u, w.v);
  c.setPosition(i, source.position.x, source.position.y, source.position.z);
  if ((c.flags & kContainerSkinned) != 0) c.setSkinning(i, source);
  c.setNormal(i, w.normal.x, w.normal.y, w.normal.z);
}

// One int per volume vertex, and one spare so that an empty volume still gets a table.
int32_t* newIntTable(int32_t count) {
  return static_cast<int32_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(int32_t)));
}

}  // namespace

void VertexBufferContainer::fillShadowVolume(MeshObject* mesh, uint32_t newFlags) {
  const EdgeFaces lookup(*mesh);
  const int32_t edgeCount = static_cast<int32_t>(lookup.edges.size());
  const int32_t capFaces = (newFlags & kContainerNoCaps) != 0 ? 0 : mesh->faceCount;
  const int32_t capBase = 4 * edgeCount;
  const int32_t volumeVertices = capBase + 3 * capFaces;

  flags = newFlags;
  create(volumeVertices, 3 * (2 * edgeCount + capFaces), (flags & kContainerExtraBuffers) != 0 ? 1 : 0);
  hasDrawGroups = 0;
  vertexSource = newIntTable(volumeVertices);
  vertexAux = newIntTable(volumeVertices);
  if (vertexSource == nullptr || vertexAux == nullptr) {
    // Without its tables the volume cannot be described: leave it empty.
    destroy();
    return;
  }
  lockVertices();

  for (int32_t e = 0; e < edgeCount; ++e) {
    const VolumeEdge& edge = lookup.edges[e];
    const int32_t f1 = lookup.face(edge.a, edge.b);
    const int32_t f2 = lookup.face(edge.b, edge.a);
    const Vec3& n1 = mesh->faces[f1].normal;
    // A border edge has no second face: the first one stands in, turned
    // around and pinned (u = 0), so the quad closes against the cap.
    const VolumeVertex first{edge.a, n1, 1.0f, 0.0f, f1};
    VolumeVertex second{edge.b, Vec3(-n1.x, -n1.y, -n1.z), 0.0f, 0.0f, f1};
    if (f2 >= 0) second = VolumeVertex{edge.b, mesh->faces[f2].normal, 1.0f, 0.0f, f2};
    VolumeVertex corner = first;
    writeVolumeVertex(*this, *mesh, 4 * e, corner);
    corner.source = edge.b;
    writeVolumeVertex(*this, *mesh, 4 * e + 1, corner);
    writeVolumeVertex(*this, *mesh, 4 * e + 2, second);
    second.source = edge.a;
    writeVolumeVertex(*this, *mesh, 4 * e + 3, second);
  }
  for (int32_t f = 0; f < capFaces; ++f) {
    const MeshFace& face = mesh->faces[f];
    for (int k = 0; k < 3; ++k) {
      writeVolumeVertex(*this, *mesh, capBase + 3 * f + k, VolumeVertex{face.v[k], face.normal, 1.0f, 1.0f, f});
    }
  }
  unlockVertices();

  lockIndices();
  for (int32_t e = 0; e < edgeCount; ++e) {
    const uint16_t q = static_cast<uint16_t>(4 * e);
    setTriangle(2 * e, q, static_cast<uint16_t>(q + 2), static_cast<uint16_t>(q + 1));
    setTriangle(2 * e + 1, q, static_cast<uint16_t>(q + 3), static_cast<uint16_t>(q + 2));
  }
  for (int32_t f = 0; f < capFaces; ++f) {
    const uint16_t first = static_cast<uint16_t>(capBase + 3 * f);
    setTriangle(2 * edgeCount + f, first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2));
  }
  unlockIndices();
}

}  // namespace kro
