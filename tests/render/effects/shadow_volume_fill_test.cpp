// Shadow volumes filled from a mesh: the edge quads with their pinned and
// pushable pairs, the caps, the index order, border, degenerate and
// non-manifold edges, skinning, and meshes too large for a dense edge table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/container_registry.h"
#include "tests/render/containers/container_fixture.h"

namespace kro {
namespace {

using Face = std::array<uint32_t, 3>;

// Vertex i at (i, 10 + i, 20 + i); face f with a normal no other face has.
void makeVolumeMesh(MeshObject& mesh, int32_t vertexCount, std::initializer_list<Face> faces) {
  mesh.allocateArrays(vertexCount, static_cast<int32_t>(faces.size()));
  // Zeroing gives the fields this helper does not set a known value before the tests read the
  // mesh.
  std::memset(static_cast<void*>(mesh.vertices), 0, static_cast<size_t>(vertexCount) * sizeof(MeshVertex));
  std::memset(static_cast<void*>(mesh.faces), 0, faces.size() * sizeof(MeshFace));
  for (int32_t i = 0; i < vertexCount; ++i) {
    const float f = static_cast<float>(i);
    mesh.vertices[i].position = Vec3(f, 10.0f + f, 20.0f + f);
    for (int k = 0; k < 4; ++k) {
      // Each vertex gets the weights 0, 0.25, 0.5 and 0.75, which do not sum to 1: they are only
      // there to be recognised after copying. Bones differ per vertex, i to i + 3, and wrap at 256
      // in the large mesh.
      mesh.vertices[i].weights[k] = 0.25f * static_cast<float>(k);
      mesh.vertices[i].bones[k] = static_cast<uint8_t>(i + k);
    }
  }
  int32_t f = 0;
  for (const Face& face : faces) {
    mesh.faces[f].setIndices(face[0], face[1], face[2]);
    // Not the geometric normal, and not of unit length. Since x is 1 + f, a normal copied from the
    // wrong face fails the comparison.
    mesh.faces[f].normal = Vec3(1.0f + static_cast<float>(f), -2.0f, 0.5f);
    ++f;
  }
  mesh.resolveFaceVertexPointers();
}

// One volume vertex as the fill should write it: the mesh vertex it copies, then its normal and
// coordinate pair, then the face number expected in vertexAux. In these lists u is 0 only on the
// far pair of a border edge, and v is 1 only on caps.
struct Expected {
  uint32_t source;
  Vec3 normal;
  float u;
  float v;
  int32_t aux;
};

// Edge (a, b) whose directed edges belong to faces f1 and f2 (-1: a border).
struct Edge {
  uint32_t a;
  uint32_t b;
  // Must be a real face, because addEdges reads its normal unchecked; only f2 may be -1.
  int32_t f1;
  int32_t f2;
};

// The four vertices of each edge, in the given order.
void addEdges(std::vector<Expected>& out, const MeshObject& mesh, std::initializer_list<Edge> edges) {
  for (const Edge& e : edges) {
    const Vec3 n1 = mesh.faces[e.f1].normal;
    const bool paired = e.f2 >= 0;
    // A border has no second face, so its far pair takes the first face's normal negated, u 0 and
    // the first face's number. For face 0 that is (-1, 2, -0.5) against (1, -2, 0.5).
    const Vec3 n2 = paired ? mesh.faces[e.f2].normal : Vec3(-n1.x, -n1.y, -n1.z);
    const float u2 = paired ? 1.0f : 0.0f;
    const int32_t aux2 = paired ? e.f2 : e.f1;
    // The order a, b, b, a walks round the quad, so corners 0 and 3 share one source and corners 1
    // and 2 the other. volumeIndices relies on this order.
    out.push_back({e.a, n1, 1.0f, 0.0f, e.f1});
    out.push_back({e.b, n1, 1.0f, 0.0f, e.f1});
    out.push_back({e.b, n2, u2, 0.0f, aux2});
    out.push_back({e.a, n2, u2, 0.0f, aux2});
  }
}

void addCaps(std::vector<Expected>& out, const MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    // Cap corners are not shared between faces, and a degenerate face gets its three as well. Caps
    // must be added after all edges, since their indices start at 4 * edges.
    for (int k = 0; k < 3; ++k) out.push_back({mesh.faces[f].v[k], mesh.faces[f].normal, 1.0f, 1.0f, f});
  }
}

// Edge quads (4e, 4e+2, 4e+1), (4e, 4e+3, 4e+2), then one triangle per cap.
std::vector<uint16_t> volumeIndices(int edges, int caps) {
  std::vector<uint16_t> out;
  for (int e = 0; e < edges; ++e) {
    const uint16_t q = static_cast<uint16_t>(4 * e);
    // Edge 1, for example, gives 4, 6, 5 and 4, 7, 6.
    for (const int k : {0, 2, 1, 0, 3, 2}) out.push_back(static_cast<uint16_t>(q + k));
  }
  for (int f = 0; f < caps; ++f) {
    for (int k = 0; k < 3; ++k) out.push_back(static_cast<uint16_t>(4 * edges + 3 * f + k));
  }
  return out;
}

class ShadowVolumeTest : public ContainerTest {
 protected:
  void TearDown() override {
    mesh.freeMeshData();
    ContainerTest::TearDown();
  }

  // Fills the container and checks every vertex (code 5 layout, or 37 when
  // skinned), the two tables and the indices.
  void fillAndCheck(uint32_t flags, const std::vector<Expected>& expected, const std::vector<uint16_t>& index) {
    c.bindRenderer(r.get());
    // Set beforehand so that the check for 0 below shows the fill clearing it.
    c.hasDrawGroups = 1;
    c.fillShadowVolume(&mesh, flags);
    const bool skinned = (flags & 0x8000) != 0;
    EXPECT_EQ(c.flags, flags);
    EXPECT_EQ(c.formatCode, skinned ? 37 : 5);
    EXPECT_EQ(c.hasDrawGroups, 0);
    // The counts are asserted, not just expected, because the loop below indexes the container's
    // tables by the expected size.
    ASSERT_EQ(c.vertexCount, static_cast<int32_t>(expected.size()));
    ASSERT_EQ(c.indexCount, static_cast<int32_t>(index.size()));
    EXPECT_EQ(c.lockedVertices, nullptr);
    EXPECT_EQ(c.lockedIndices, nullptr);
    const std::vector<uint8_t> bytes = vertexBytes(c);
    // Four float weights and four bone bytes sit between position and normal, so skinning moves
    // the normal from byte 12 to 32, u from 24 to 44 and v from 28 to 48.
    const size_t skin = skinned ? 20 : 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      const size_t at = i * c.stride;
      EXPECT_EQ(c.vertexSource[i], static_cast<int32_t>(e.source)) << i;
      EXPECT_EQ(c.vertexAux[i], e.aux) << i;
      EXPECT_TRUE(vec3At(bytes, at, mesh.vertices[e.source].position)) << i;
      EXPECT_TRUE(vec3At(bytes, at + 12 + skin, e.normal)) << i;
      EXPECT_EQ(floatAt(bytes, at + 24 + skin), e.u) << i;
      EXPECT_EQ(floatAt(bytes, at + 28 + skin), e.v) << i;
      for (size_t k = 0; skinned && k < 4; ++k) {
        EXPECT_EQ(floatAt(bytes, at + 12 + 4 * k), mesh.vertices[e.source].weights[k]) << i;
        EXPECT_EQ(bytes[at + 28 + k], mesh.vertices[e.source].bones[k]) << i;
      }
    }
    EXPECT_EQ(indices(c), index);
    // The system copies are compared only when the container has them; indices are 16-bit, hence
    // two bytes each.
    if (c.systemVertices != nullptr) {
      EXPECT_EQ(std::memcmp(c.systemVertices, bytes.data(), bytes.size()), 0);
      EXPECT_EQ(std::memcmp(c.systemIndices, index.data(), index.size() * 2), 0);
    }
  }

  MeshObject mesh;
  VertexBufferContainer c;
};

TEST_F(ShadowVolumeTest, SingleTriangleHasThreeBorderEdgesAndACap) {
  makeVolumeMesh(mesh, 3, {{0, 1, 2}});
  std::vector<Expected> expected;
  // Three quads and one cap make 15 vertices and 21 indices.
  addEdges(expected, mesh, {{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 0, 0, -1}});
  addCaps(expected, mesh);
  hardwareVertexProcessing = 1;
  fillAndCheck(0x20100d, expected, volumeIndices(3, 1));
  EXPECT_EQ(c.dynamic, 0);
  EXPECT_EQ(containerRegistry.list.count, 1);
  c.destroy();
  EXPECT_EQ(c.vertexSource, nullptr);
  EXPECT_EQ(c.vertexAux, nullptr);
  EXPECT_EQ(containerRegistry.list.count, 0);
}

TEST_F(ShadowVolumeTest, ClosedTetrahedronPairsEveryEdgeWithBothFaces) {
  makeVolumeMesh(mesh, 4, {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}});
  std::vector<Expected> expected;
  // Edges in the order they are first met, each in its first face's direction.
  addEdges(expected, mesh, {{0, 1, 0, 1}, {1, 2, 0, 2}, {2, 0, 0, 3}, {0, 3, 1, 3}, {3, 1, 1, 2}, {3, 2, 2, 3}});
  // Guards the list written above: a u of 0 would mean an edge was entered as a border, which a
  // closed mesh cannot have.
  for (const Expected& e : expected) EXPECT_EQ(e.u, 1.0f);
  addCaps(expected, mesh);
  fillAndCheck(0x20000d, expected, volumeIndices(6, 4));
  c.destroy();
}

TEST_F(ShadowVolumeTest, WithoutCapsOnlyTheEdgeQuads) {
  makeVolumeMesh(mesh, 4, {{0, 1, 2}, {0, 2, 3}});
  std::vector<Expected> expected;
  // Face 0 runs 2 -> 0 and face 1 runs 0 -> 2, so the shared edge appears once, in face 0's
  // direction. The other four are borders.
  addEdges(expected, mesh, {{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 0, 0, 1}, {2, 3, 1, -1}, {3, 0, 1, -1}});
  fillAndCheck(0x30000d, expected, volumeIndices(5, 0));
  c.destroy();
}

TEST_F(ShadowVolumeTest, DegenerateFaceHasNoEdgesButACap) {
  makeVolumeMesh(mesh, 3, {{0, 1, 2}, {0, 0, 1}});
  std::vector<Expected> expected;
  // Face 1 also contains 0 -> 1 and 1 -> 0, yet edge 0-1 stays a border of face 0: a face with a
  // repeated vertex must not be paired.
  addEdges(expected, mesh, {{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 0, 0, -1}});
  addCaps(expected, mesh);
  fillAndCheck(0x20000d, expected, volumeIndices(3, 2));
  c.destroy();
}

TEST_F(ShadowVolumeTest, NonManifoldEdgeKeepsTheFirstFacePerDirection) {
  // Faces 0 and 1 both run 0 -> 1; faces 2 and 3 both run 1 -> 0.
  makeVolumeMesh(mesh, 6, {{0, 1, 2}, {0, 1, 3}, {1, 0, 4}, {1, 0, 5}});
  std::vector<Expected> expected;
  // Edge 0-1 yields one quad, pairing face 0 with face 2; faces 1 and 3 add none for it. With the
  // eight outer borders that makes nine.
  addEdges(expected, mesh,
           {{0, 1, 0, 2}, {1, 2, 0, -1}, {2, 0, 0, -1}, {1, 3, 1, -1}, {3, 0, 1, -1}, {0, 4, 2, -1},
            {4, 1, 2, -1}, {0, 5, 3, -1}, {5, 1, 3, -1}});
  addCaps(expected, mesh);
  fillAndCheck(0x20000d, expected, volumeIndices(9, 4));
  c.destroy();
}

TEST_F(ShadowVolumeTest, SkinnedVolumeCopiesWeightsAndBonesAndMakesTheExtraBuffer) {
  // The reversed winding makes the sources run 2, 1, 0, so a fill that numbered vertices in order
  // would fail.
  makeVolumeMesh(mesh, 3, {{2, 1, 0}});
  std::vector<Expected> expected;
  addEdges(expected, mesh, {{2, 1, 0, -1}, {1, 0, 0, -1}, {0, 2, 0, -1}});
  addCaps(expected, mesh);
  hardwareVertexProcessing = 1;
  fillAndCheck(0x2a800d, expected, volumeIndices(3, 1));
  EXPECT_EQ(c.extraBufferCount, 1);
  c.destroy();
}

TEST_F(ShadowVolumeTest, ManyVerticesNeedNoTableOfEveryVertexPair) {
  // 70,000 vertices would take a 19.6 GB vertex x vertex table.
  constexpr int32_t kVertices = 70000;
  // The face uses vertices 69997 to 69999, which do not fit in 16 bits, so vertexSource must hold
  // wider values. The volume itself has only 15 vertices, and its own indices stay small.
  makeVolumeMesh(mesh, kVertices, {{kVertices - 3, kVertices - 2, kVertices - 1}});
  std::vector<Expected> expected;
  constexpr uint32_t kLast = kVertices - 1;
  addEdges(expected, mesh, {{kLast - 2, kLast - 1, 0, -1}, {kLast - 1, kLast, 0, -1}, {kLast, kLast - 2, 0, -1}});
  addCaps(expected, mesh);
  fillAndCheck(0x20000d, expected, volumeIndices(3, 1));
  c.destroy();
}

}  // namespace
}  // namespace kro
