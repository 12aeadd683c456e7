// Containers filled from a mesh: what each flag copies from the vertices and
// faces, corner coordinates on shared vertices, the skinning block, the extra
// buffer of tweened containers, and the default cube.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/container_registry.h"
#include "tests/render/containers/container_fixture.h"

namespace kro {
namespace {

// A quad of two faces sharing vertices 0 and 2; every field the fill may read
// holds a value of its own.
void makeQuad(MeshObject& mesh) {
  // Both arrays are zeroed before the loops run, so a field not set below reads as zero and not as
  // leftover memory.
  mesh.allocateArrays(4, 2);
  std::memset(static_cast<void*>(mesh.vertices), 0, 4 * sizeof(MeshVertex));
  std::memset(static_cast<void*>(mesh.faces), 0, 2 * sizeof(MeshFace));
  for (int i = 0; i < 4; ++i) {
    MeshVertex& v = mesh.vertices[i];
    const float f = static_cast<float>(i);
    // Local and world data differ on each vertex, so a fill that took the wrong one shows: vertex
    // 2 is at (2, 2.5, -2) locally and at (12, 20, 30) in the world, and the normals lie along z
    // and x.
    v.position = Vec3(f, f + 0.5f, -f);
    v.worldPosition = Vec3(10.0f + f, 20.0f, 30.0f);
    v.normal = Vec3(0.0f, 0.0f, 1.0f + f);
    v.worldNormal = Vec3(1.0f + f, 0.0f, 0.0f);
    v.uv0 = Vec2(0.25f * f, 0.5f);
    v.uv1 = Vec2(0.5f, 0.125f * f);
    v.setColor(1.0f, 0.5f, 0.0f, 0.25f);
    for (int k = 0; k < 4; ++k) {
      // The weights are not normalised: those of vertex 0 add up to 0.6. The bone numbers run from
      // 0 to 15 without a repeat, so each one names its vertex and slot.
      v.weights[k] = 0.1f * static_cast<float>(k + i);
      v.bones[k] = static_cast<uint8_t>(4 * i + k);
    }
  }
  mesh.faces[0].setIndices(0, 1, 2);
  mesh.faces[1].setIndices(0, 2, 3);
  for (int t = 0; t < 2; ++t) {
    // A corner's coordinates are (face, corner), so a value found in the buffer tells which corner
    // it came from.
    for (int k = 0; k < 3; ++k) mesh.faces[t].uv[k] = Vec2(static_cast<float>(t), static_cast<float>(k));
  }
  mesh.resolveFaceVertexPointers();
}

// Gives each test a quad of its own, since gtest builds a new fixture object per test. The mesh
// arrays are freed by hand in TearDown.
class ContainerMeshTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    makeQuad(mesh);
  }
  void TearDown() override {
    mesh.freeMeshData();
    ContainerTest::TearDown();
  }

  MeshObject mesh;
};

TEST_F(ContainerMeshTest, NormalsAndCornerCoordinates) {
  hardwareVertexProcessing = 1;
  VertexBufferContainer c;
  c.bindRenderer(r.get());
  // Set beforehand so that the zero expected below proves that the fill clears it.
  c.hasDrawGroups = 1;
  c.fillFromMesh(&mesh, 0x20000d);  // coordinates without 0x80: from the face corners
  EXPECT_EQ(c.flags, 0x20000du);
  EXPECT_EQ(c.formatCode, 5);
  EXPECT_EQ(c.hasDrawGroups, 0);
  EXPECT_EQ(c.vertexCount, 4);
  EXPECT_EQ(c.indexCount, 6);
  EXPECT_EQ(c.extraBufferCount, 0);
  // The fill must end unlocked: vertexBytes and indices lock the buffers themselves and expect
  // those locks to succeed.
  EXPECT_EQ(c.lockedVertices, nullptr);
  EXPECT_EQ(c.lockedIndices, nullptr);
  const std::vector<uint8_t> bytes = vertexBytes(c);
  // The stride is 32: position at 0, normal at 12, coordinates at 24.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(vec3At(bytes, 32 * i, mesh.vertices[i].position));
    EXPECT_TRUE(vec3At(bytes, 32 * i + 12, mesh.vertices[i].normal));
  }
  // The corners of the later face win on the shared vertices 0 and 2.
  const float kUv[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, 2}};
  // Vertex 0 is corner 0 of both faces, so (0,0) is overwritten by (1,0). Vertex 2 is corner 2 of
  // face 0 and corner 1 of face 1, so (0,2) gives way to (1,1). Vertices 1 and 3 belong to one
  // face each and keep (0,1) and (1,2).
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(floatAt(bytes, 32 * i + 24), kUv[i][0]) << i;
    EXPECT_EQ(floatAt(bytes, 32 * i + 28), kUv[i][1]) << i;
  }
  const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(indices(c), expected);
  EXPECT_EQ(std::memcmp(c.systemVertices, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(std::memcmp(c.systemIndices, expected.data(), 12), 0);
  c.destroy();
}

TEST_F(ContainerMeshTest, ColoursVertexCoordinatesAndWorldSpace) {
  struct Case {
    uint32_t flags;
    int32_t code;
    bool world;
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F and 0.25 * 255 = 63.75 gives
    // 0x3F. Without stored alpha the top byte is 0xFF.
    uint32_t colour;   // at offset 12
    bool secondSet;    // uv1 from the vertex at 24
  };
  const Case kCases[] = {
      {0x87, 3, false, 0xFFFF7F00u, false},   // colour, alpha 255, vertex coordinates
      {0x2187, 3, true, 0xFFFF7F00u, false},  // from world-space data
      {0xc7, 4, false, 0xFFFF7F00u, true},    // two coordinate sets
      {0xa5, 1, false, 0x3FFF7F00u, false},   // colour with its alpha
  };
  for (const Case& k : kCases) {
    VertexBufferContainer c;
    c.bindRenderer(r.get());
    c.fillFromMesh(&mesh, k.flags);
    ASSERT_EQ(c.formatCode, k.code) << std::hex << k.flags;
    const std::vector<uint8_t> bytes = vertexBytes(c);
    for (int i = 0; i < 4; ++i) {
      const MeshVertex& v = mesh.vertices[i];
      // The stride has to come from the container: it is 24 bytes with one coordinate set and 32
      // with two.
      const size_t at = static_cast<size_t>(i) * c.stride;
      EXPECT_TRUE(vec3At(bytes, at, k.world ? v.worldPosition : v.position)) << std::hex << k.flags;
      EXPECT_EQ(wordAt(bytes, at + 12), k.colour) << std::hex << k.flags;
      EXPECT_EQ(floatAt(bytes, at + 16), v.uv0.x) << std::hex << k.flags;
      EXPECT_EQ(floatAt(bytes, at + 20), v.uv0.y) << std::hex << k.flags;
      // With one set, offset 24 is already the next vertex, and for vertex 3 it is the end of the
      // copy (3 * 24 + 24 = 96), so the read must stay behind this test.
      if (k.secondSet) {
        EXPECT_EQ(floatAt(bytes, at + 24), v.uv1.x) << i;
        EXPECT_EQ(floatAt(bytes, at + 28), v.uv1.y) << i;
      }
    }
    c.destroy();
  }
}

TEST_F(ContainerMeshTest, SkinnedWorldSpaceNormalsCarryWeightsAndBones) {
  VertexBufferContainer c;
  c.bindRenderer(r.get());
  c.fillFromMesh(&mesh, 0x818d);
  ASSERT_EQ(c.formatCode, 37);
  const std::vector<uint8_t> bytes = vertexBytes(c);
  for (int i = 0; i < 4; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    // 52 bytes per vertex: position 12, four float weights 16, four bone bytes 4, normal 12,
    // coordinates 8. The skinning block sits between position and normal, which puts the normal at
    // 32.
    const size_t at = static_cast<size_t>(i) * 52;
    EXPECT_TRUE(vec3At(bytes, at, v.worldPosition));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(floatAt(bytes, at + 12 + 4 * k), v.weights[k]) << i << " " << k;
      EXPECT_EQ(bytes[at + 28 + k], v.bones[k]) << i << " " << k;
    }
    EXPECT_TRUE(vec3At(bytes, at + 32, v.worldNormal));
  }
  c.destroy();
}

TEST_F(ContainerMeshTest, TweenedNormalContainersGetOneExtraBuffer) {
  struct Case {
    uint32_t flags;
    int32_t extra;
  };
  // The second case keeps 0x80000 but has a colour in place of the normal, and the third has the
  // normal without 0x80000. Neither gets an extra buffer, so both conditions are needed.
  for (const Case& k : {Case{0x8008d, 1}, Case{0x80087, 0}, Case{0x8d, 0}}) {
    VertexBufferContainer c;
    c.bindRenderer(r.get());
    c.fillFromMesh(&mesh, k.flags);
    EXPECT_EQ(c.extraBufferCount, k.extra) << std::hex << k.flags;
    c.destroy();
  }
}

TEST_F(ContainerTest, DefaultCubeIsAnEdgeOneCubeOwningItsEffect) {
  VertexBufferContainer c;
  c.bindRenderer(r.get());
  c.makeDefaultCube();
  // 0x87 is the position, colour and one coordinate set layout; 0x4000 is the bit that makes the
  // container own its effect.
  EXPECT_EQ(c.flags, 0x4087u);
  EXPECT_EQ(c.formatCode, 3);
  EXPECT_EQ(c.vertexCount, 8);
  // Six sides of two triangles with three corners each: 6 * 2 * 3 = 36.
  EXPECT_EQ(c.indexCount, 36);
  // The registry is shared by the whole program, so this count holds only if earlier tests
  // destroyed their containers.
  EXPECT_EQ(containerRegistry.list.count, 1);
  const std::vector<uint8_t> bytes = vertexBytes(c);
  for (int i = 0; i < 8; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      const float value = floatAt(bytes, 24 * i + 4 * axis);
      // Exact comparison works because 0.5 has an exact float form. Corners at plus and minus 0.5
      // give the edge of one.
      EXPECT_TRUE(value == 0.5f || value == -0.5f) << i << " " << axis;
    }
  }
  // Every corner is used and every triangle has three distinct corners.
  const std::vector<uint16_t> cube = indices(c);
  std::vector<int> uses(8, 0);
  for (size_t t = 0; t < cube.size(); t += 3) {
    // These are fatal checks because the indices are used below to address the eight entries of
    // uses.
    ASSERT_LT(cube[t], 8);
    ASSERT_LT(cube[t + 1], 8);
    ASSERT_LT(cube[t + 2], 8);
    EXPECT_TRUE(cube[t] != cube[t + 1] && cube[t + 1] != cube[t + 2] && cube[t] != cube[t + 2]);
    for (size_t k = 0; k < 3; ++k) ++uses[cube[t + k]];
  }
  for (const int n : uses) EXPECT_GT(n, 0);
  c.destroy();
  EXPECT_EQ(containerRegistry.list.count, 0);
}

}  // namespace
}  // namespace kro
