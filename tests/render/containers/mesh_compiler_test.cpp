// Meshes compiled into containers with draw groups: vertices copied once per
// face mark, faces sorted by key and mark, the group ranges and ids, lightmap
// coordinates mapped into atlas blocks, the uv handedness, direct mode, and
// the meshes that cannot be compiled.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/container_registry.h"
#include "render/containers/mesh_compiler.h"
#include "render/textures/lightmap_pages.h"
#include "tests/render/containers/container_fixture.h"

namespace kro {
namespace {

// Builds small meshes of known numbers, runs the compiler on them and compares what the container
// holds, vertex by vertex and group by group. makeMesh turns a list of these records into the
// shared mesh, compile replaces the shared container, and groupsOf, pairAt and the buffer readers
// fetch the result. Changes to the mesh belong after makeMesh and before compile, which works from
// the mesh as it stands then. The lightmap edge and the renderer's block list are shared state as
// well and must be in place before the compile that uses them.
struct FaceCorners {
  uint32_t a, b, c;
  uint32_t mark;
  uint16_t texture;
  int16_t texture2;
  uint8_t kind;
  int32_t block0;
  int32_t block1;
};

// Vertex i sits at (i, 2i, 3i) with colour (1, 0.5, 0, 0.25), uv0 (i / 8, 1 - i / 8),
// uv1 (0.5, 0.25) and skinning values of its own.
void makeMesh(MeshObject& mesh, int32_t vertexCount, const std::vector<FaceCorners>& faces) {
  const int32_t faceCount = static_cast<int32_t>(faces.size());
  mesh.allocateArrays(vertexCount, faceCount);
  // Clearing first means that fields not written below, such as a vertex's flag word, start at
  // zero and not at whatever the allocation left.
  std::memset(static_cast<void*>(mesh.vertices), 0, sizeof(MeshVertex) * static_cast<size_t>(vertexCount));
  // With no faces the array pointer may be null, which memset must not be given.
  if (faceCount > 0) std::memset(static_cast<void*>(mesh.faces), 0, sizeof(MeshFace) * faces.size());
  for (int32_t i = 0; i < vertexCount; ++i) {
    MeshVertex& v = mesh.vertices[i];
    const float f = static_cast<float>(i);
    v.position = Vec3(f, 2.0f * f, 3.0f * f);
    // World values differ from the local ones at every vertex, for instance (100, 0, 0) against
    // (0, 0, 0) at vertex 0, so a test can tell which set was copied.
    v.worldPosition = Vec3(f + 100.0f, 0.0f, 0.0f);
    v.normal = Vec3(0.0f, 0.0f, 1.0f + f);
    v.worldNormal = Vec3(1.0f + f, 0.0f, 0.0f);
    v.uv0 = Vec2(f / 8.0f, 1.0f - f / 8.0f);
    v.uv1 = Vec2(0.5f, 0.25f);
    v.setColor(1.0f, 0.5f, 0.0f, 0.25f);
    for (int k = 0; k < 4; ++k) {
      // The weights need not add up to one: vertex 1 gets 0.125, 0.25, 0.375 and 0.5 with bones 4
      // to 7. They are exact in a float, so tests compare them with plain equality.
      v.weights[k] = 0.125f * static_cast<float>(k + i);
      v.bones[k] = static_cast<uint8_t>(4 * i + k);
    }
  }
  for (int32_t t = 0; t < faceCount; ++t) {
    const FaceCorners& s = faces[static_cast<size_t>(t)];
    MeshFace& f = mesh.faces[t];
    f.setIndices(s.a, s.b, s.c);
    f.mark = s.mark;
    f.texture = s.texture;
    f.texture2 = s.texture2;
    f.material = s.kind;
    f.uvMap0 = s.block0;
    f.uvMap1 = s.block1;
  }
  // Has to follow the loop above, since the pointers depend on the indices set there.
  mesh.resolveFaceVertexPointers();
}

// Copies the groups out in list order, so position i of the result is the i-th range of the index
// buffer.
std::vector<DrawGroup> groupsOf(VertexBufferContainer& c) {
  std::vector<DrawGroup> out;
  for (auto* node = c.drawGroups.head; node != nullptr; node = node->next) out.push_back(node->payload);
  return out;
}

// Holds one mesh and at most one container, both reused when a test compiles several times.
class MeshCompilerTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    // The expected lightmap coordinates are worked out for this edge unless a case sets another.
    setLightmapSize(16);
  }
  void TearDown() override {
    // The container is null after a compile that failed. Otherwise destroy must come before
    // delete, and both before the base TearDown, because the container is bound to the fixture's
    // renderer.
    if (c != nullptr) {
      c->destroy();
      delete c;
    }
    mesh.freeMeshData();
    // A failed assertion in the edge 32 case leaves its test early, and this keeps that edge from
    // reaching later tests.
    setLightmapSize(16);
    ContainerTest::TearDown();
  }

  // Releases the container of the previous call first, so a loop can compile again and again. A
  // null result is stored too, which is why callers check c before reading it.
  void compile(uint32_t flags, LightmapBlock** table = nullptr) {
    if (c != nullptr) {
      c->destroy();
      delete c;
    }
    c = r->compileMeshWith(&mesh, flags, table);
  }

  // The float pair of an element of container vertex i.
  Vec2 pairAt(int32_t i, VertexElement element) {
    const std::vector<uint8_t> bytes = vertexBytes(*c);
    // The offset comes from the format code and is not checked, so ask only for an element that
    // the compiled format contains.
    const int32_t at = static_cast<int32_t>(c->stride) * i + vertexElementOffset(c->formatCode, element);
    return Vec2(floatAt(bytes, static_cast<size_t>(at)), floatAt(bytes, static_cast<size_t>(at) + 4));
  }

  void addBlock(int32_t page, int32_t unitX, int32_t unitY, int32_t cellX, int32_t cellY, int32_t widthCells) {
    // The width is passed twice, which makes the block as high as it is wide.
    r->lightmapBlocks.append(LightmapBlock{page, unitX, unitY, nullptr, cellX, cellY, widthCells, widthCells});
  }

  MeshObject mesh;
  VertexBufferContainer* c = nullptr;
};

// Vertices alone are not enough: the result is null, not a container with an empty index buffer.
TEST_F(MeshCompilerTest, MeshWithoutFacesGivesNoContainer) {
  makeMesh(mesh, 3, {});
  compile(0x200087);
  EXPECT_EQ(c, nullptr);
}

TEST_F(MeshCompilerTest, GroupedLayoutCopiesTheVerticesOfEachMark) {
  // Vertex 2 is used by marks 0 and 2, vertex 5 by no face.
  makeMesh(mesh, 6, {{0, 1, 2, 0, 4, 0, 0, 0, 0}, {2, 3, 4, 2, 4, 0, 0, 0, 0}});
  compile(0x2087);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->flags, 0x2087u);
  EXPECT_EQ(c->formatCode, 3);
  EXPECT_EQ(c->hasDrawGroups, 1);
  ASSERT_EQ(c->vertexCount, 6);
  EXPECT_EQ(c->drawIndexCount, 6);
  // Three vertices for mark 0 and three for mark 2 make six. Vertex 2 appears twice and vertex 5
  // is left out, so the count matches the mesh's only by chance.
  const int32_t kSources[6] = {0, 1, 2, 2, 3, 4};
  const std::vector<uint8_t> bytes = vertexBytes(*c);
  for (int32_t n = 0; n < 6; ++n) {
    const MeshVertex& v = mesh.vertices[kSources[n]];
    EXPECT_EQ(c->vertexSource[n], kSources[n]) << n;
    EXPECT_TRUE(vec3At(bytes, 24 * static_cast<size_t>(n), v.position)) << n;
    // Red 1 gives FF and green 0.5 gives 127.5, cut to 7F. The top byte is FF although the mesh
    // colour has alpha 0.25: alpha is not carried over.
    EXPECT_EQ(wordAt(bytes, 24 * static_cast<size_t>(n) + 12), 0xFFFF7F00u) << n;
    EXPECT_EQ(floatAt(bytes, 24 * static_cast<size_t>(n) + 16), v.uv0.x) << n;
  }
  EXPECT_EQ(indices(*c), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));

  // One key, two marks: mark 0 first, each with its own vertex block.
  const std::vector<DrawGroup> groups = groupsOf(*c);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].firstIndex, 0);
  EXPECT_EQ(groups[0].endIndex, 3);
  EXPECT_EQ(groups[0].firstVertex, 0);
  EXPECT_EQ(groups[0].endVertex, 3);
  EXPECT_EQ(groups[0].tag, 0);
  EXPECT_EQ(groups[1].firstIndex, 3);
  EXPECT_EQ(groups[1].endIndex, 6);
  // A group's vertex range starts one below its lowest index, but not below 0, and ends one above
  // its highest. This group uses indices 3 to 5, hence 2 and 6; the first uses 0 to 2, hence 0 and
  // 3.
  EXPECT_EQ(groups[1].firstVertex, 2);
  EXPECT_EQ(groups[1].endVertex, 6);
  EXPECT_EQ(groups[1].tag, 2);
  for (const DrawGroup& g : groups) {
    EXPECT_EQ(g.textureId, 4);
    EXPECT_EQ(g.kind, 0);
  }
  // The vertex flag words keep the corners of the last mark.
  const uint16_t kFlags[6] = {0, 0, 1, 1, 1, 0};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(mesh.vertices[i].flag, kFlags[i]) << i;
}

TEST_F(MeshCompilerTest, FacesAreSortedIntoGroupsByKey) {
  makeMesh(mesh, 7, {{0, 1, 2, 0, 3, 0, 0, 0, 0},
                     {1, 2, 3, 0, 5, 0, 1, 0, 0},
                     {2, 3, 4, 0, 3, 0, 0, 0, 0},
                     {3, 4, 5, 0, 0xFFFF, 0, 0, 0, 0},
                     {4, 5, 6, 0, 3, 7, 0, 0, 0}});
  compile(0x1008d);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->vertexCount, 7);
  // Keys keep the order the record list gives them: the texture -1 key went
  // in before the head, the second-texture key after the tail.
  struct Expected {
    int32_t firstIndex, endIndex, firstVertex, endVertex;
    int16_t textureId, textureId2, kind;
  };
  // Faces 0 and 2 share a key and so make one group of six indices, 3 to 9. Face 3 has texture
  // 0xFFFF, which comes back as 1023, its low ten bits. The last face has texture 3 like the
  // first, but its second texture gives it a key of its own.
  const Expected kGroups[] = {
      {0, 3, 2, 6, 1023, 0, 0}, {3, 9, 0, 5, 3, 0, 0}, {9, 12, 0, 4, 5, 0, 1}, {12, 15, 3, 7, 3, 7, 0}};
  const std::vector<DrawGroup> groups = groupsOf(*c);
  ASSERT_EQ(groups.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Expected& e = kGroups[i];
    EXPECT_EQ(groups[i].firstIndex, e.firstIndex) << i;
    EXPECT_EQ(groups[i].endIndex, e.endIndex) << i;
    EXPECT_EQ(groups[i].firstVertex, e.firstVertex) << i;
    EXPECT_EQ(groups[i].endVertex, e.endVertex) << i;
    EXPECT_EQ(groups[i].textureId, e.textureId) << i;
    EXPECT_EQ(groups[i].textureId2, e.textureId2) << i;
    EXPECT_EQ(groups[i].kind, e.kind) << i;
    EXPECT_EQ(groups[i].lightmapId, 0) << i;
    EXPECT_EQ(groups[i].lightmapId2, 0) << i;
    EXPECT_EQ(groups[i].tag, 0) << i;
  }
  // Read in threes, this is face 3, then faces 0 and 2 in mesh order, then 1, then 4. All marks
  // are 0, so no vertex is doubled and the numbers equal the mesh's.
  EXPECT_EQ(indices(*c), (std::vector<uint16_t>{3, 4, 5, 0, 1, 2, 2, 3, 4, 1, 2, 3, 4, 5, 6}));
}

TEST_F(MeshCompilerTest, SecondTextureCountsOncePerFlag) {
  struct Case {
    uint32_t flags;
    int16_t textureId2;
  };
  // Flag bits 0x10000, 0x800 and 0x40 each add the face's second texture, 7, once more. With none
  // of them the id is 0, with two it is 14 and with all three 21.
  const Case kCases[] = {{0x8d, 0}, {0x1008d, 7}, {0x88d, 7}, {0x1088d, 14}, {0x108cd, 21}};
  makeMesh(mesh, 3, {{0, 1, 2, 0, 3, 7, 0, 0, 0}});
  for (const Case& k : kCases) {
    compile(k.flags);
    ASSERT_NE(c, nullptr);
    const std::vector<DrawGroup> groups = groupsOf(*c);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].textureId2, k.textureId2) << std::hex << k.flags;
    EXPECT_EQ(groups[0].textureId, 3) << std::hex << k.flags;
  }
}

TEST_F(MeshCompilerTest, LightmapCoordinatesMapIntoTheFaceBlock) {
  addBlock(1, 0, 0, 0, 0, 4);
  addBlock(3, 2, 1, 1, 2, 2);
  LightmapBlock tableBlock{9, 1, 0, nullptr, 0, 0, 4, 4};
  LightmapBlock* table[2] = {&tableBlock, &tableBlock};
  // A vertex's uv1 is scaled by the block's width and moved by its unit and cell. For block 1 at
  // edge 16, two cells of 0.03125 give the scale 0.0625, so u is 0.5 * 0.0625 + 2 * 0.125 + 1 *
  // 0.03125 = 0.3125 and v is 0.25 * 0.0625 + 1 * 0.125 + 2 * 0.03125 = 0.203125.
  struct Case {
    int32_t edge;
    int32_t block;
    bool useTable;
    float u, v;
    int16_t page;
  };
  const Case kCases[] = {
      // Edge 16: ratio 0.125, cell 0.03125.
      {16, 1, false, 0.5f * 0.0625f + 0.25f + 0.03125f, 0.25f * 0.0625f + 0.125f + 0.0625f, 3},
      // Edge 32 doubles ratio and cell.
      {32, 1, false, 0.5f * 0.125f + 0.5f + 0.0625f, 0.25f * 0.125f + 0.25f + 0.125f, 3},
      // Block numbers outside the list use block 0.
      {16, 2, false, 0.5f * 0.125f, 0.25f * 0.125f, 1},
      {16, -1, false, 0.5f * 0.125f, 0.25f * 0.125f, 1},
      // A table replaces the list's blocks.
      {16, 1, true, 0.5f * 0.125f + 0.125f, 0.25f * 0.125f, 9},
  };
  for (const Case& k : kCases) {
    setLightmapSize(k.edge);
    // The arrays of the previous case, or none at first, are released before makeMesh allocates
    // new ones.
    mesh.freeMeshData();
    makeMesh(mesh, 3, {{0, 1, 2, 0, 2, 0, 0, k.block, 0}});
    compile(0x200287, k.useTable ? table : nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->formatCode, 6);
    for (int32_t n = 0; n < 3; ++n) {
      const Vec2 uv = pairAt(n, kElementUv1);
      // Plain equality works because these factors and sums are exact in binary.
      EXPECT_EQ(uv.x, k.u) << k.block << " " << n;
      EXPECT_EQ(uv.y, k.v) << k.block << " " << n;
      EXPECT_EQ(pairAt(n, kElementUv0).x, mesh.vertices[n].uv0.x);
    }
    const std::vector<DrawGroup> groups = groupsOf(*c);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].lightmapId, k.page) << k.block;
    EXPECT_EQ(groups[0].textureId, 2);
    EXPECT_EQ(groups[0].textureId2, 0);
  }
}

TEST_F(MeshCompilerTest, SecondLightmapGoesToTheThirdCoordinates) {
  addBlock(1, 0, 0, 0, 0, 4);
  addBlock(3, 2, 1, 1, 2, 2);
  // Faces of different second pages land in different groups.
  makeMesh(mesh, 4, {{0, 1, 2, 0, 2, 0, 0, 0, 1}, {1, 2, 3, 1, 2, 0, 0, 1, 0}});
  compile(0x200687);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->formatCode, 7);
  ASSERT_EQ(c->vertexCount, 6);
  const std::vector<uint8_t> bytes = vertexBytes(*c);
  // Vertices 1 and 2 belong to both marks and need two copies, since their lightmap coordinates
  // differ from face to face.
  const int32_t kSources[6] = {0, 1, 2, 1, 2, 3};
  for (int32_t n = 0; n < 6; ++n) {
    const MeshVertex& v = mesh.vertices[kSources[n]];
    EXPECT_TRUE(vec3At(bytes, 40 * static_cast<size_t>(n), v.position)) << n;
    EXPECT_EQ(wordAt(bytes, 40 * static_cast<size_t>(n) + 12), 0xFFFF7F00u) << n;
    EXPECT_EQ(pairAt(n, kElementUv0).y, v.uv0.y) << n;
  }
  // Block 1 gives 0.3125 and block 0 gives 0.0625. The second face names the blocks in the
  // opposite order, so the two values change places between uv1 and uv2.
  const float kBlock1U = 0.5f * 0.0625f + 0.25f + 0.03125f;
  const float kBlock0U = 0.5f * 0.125f;
  for (int32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(pairAt(n, kElementUv1).x, kBlock0U) << n;
    EXPECT_EQ(pairAt(n, kElementUv2).x, kBlock1U) << n;
    EXPECT_EQ(pairAt(n + 3, kElementUv1).x, kBlock1U) << n;
    EXPECT_EQ(pairAt(n + 3, kElementUv2).x, kBlock0U) << n;
  }
  const std::vector<DrawGroup> groups = groupsOf(*c);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].lightmapId, 1);
  EXPECT_EQ(groups[0].lightmapId2, 3);
  EXPECT_EQ(groups[0].tag, 0);
  EXPECT_EQ(groups[1].lightmapId, 3);
  EXPECT_EQ(groups[1].lightmapId2, 1);
  EXPECT_EQ(groups[1].tag, 1);
  EXPECT_EQ(groups[1].firstVertex, 2);
  EXPECT_EQ(groups[1].endVertex, 6);
}

TEST_F(MeshCompilerTest, MirroredUvTriangleGetsNegativeHandedness) {
  addBlock(1, 0, 0, 0, 0, 4);
  // uv0 runs along the line u + v = 1 but for vertex 3, which lies off it:
  // the corner order decides the sign.
  makeMesh(mesh, 6, {{0, 3, 1, 0, 0, 0, 0, 0, 0}, {2, 4, 3, 0, 0, 0, 0, 0, 0}});
  // Moves vertex 3 off the line, as a triangle on it would have no uv area. Face 0, 3, 1 has uv
  // edges (0.5, -0.25) and (0.125, -0.125) with cross product -0.03125, so it is negative. Face 2,
  // 4, 3 has (0.25, -0.25) and (0.25, 0), which give +0.0625.
  mesh.vertices[3].uv0 = Vec2(0.5f, 0.75f);
  compile(0x24068f);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->formatCode, 9);
  // Vertex 3 is shared: it keeps the value of the later face.
  const float kSign[5] = {-1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
  const std::vector<uint8_t> bytes = vertexBytes(*c);
  for (int32_t n = 0; n < 5; ++n) {
    const Vec2 uv = pairAt(n, kElementUv3);
    EXPECT_EQ(uv.x, kSign[n]) << n;
    EXPECT_EQ(uv.y, 1.0f) << n;
    // Normal n matching mesh vertex n shows that the copies follow mesh order, not the corner
    // order 0, 3, 1 of the first face.
    EXPECT_TRUE(vec3At(bytes, 60 * static_cast<size_t>(n) + 12, mesh.vertices[n].normal)) << n;
  }
}

TEST_F(MeshCompilerTest, DirectModeKeepsTheMeshVerticesInWhite) {
  // Marks play no part in direct mode, even beyond the eight lists.
  makeMesh(mesh, 5, {{0, 1, 2, 9, 1, 0, 0, 0, 0}, {2, 3, 0, 30, 1, 0, 0, 0, 0}});
  compile(0x802087);
  ASSERT_NE(c, nullptr);
  // Bit 0x800000 asks for direct mode and is not kept in the container's flags.
  EXPECT_EQ(c->flags, 0x2087u);
  ASSERT_EQ(c->vertexCount, 5);
  const std::vector<uint8_t> bytes = vertexBytes(*c);
  for (int32_t n = 0; n < 5; ++n) {
    // Vertex 4 is copied although no face uses it, unlike in the grouped layout.
    EXPECT_EQ(c->vertexSource[n], n);
    EXPECT_TRUE(vec3At(bytes, 24 * static_cast<size_t>(n), mesh.vertices[n].position)) << n;
    EXPECT_EQ(wordAt(bytes, 24 * static_cast<size_t>(n) + 12), 0xFFFFFFFFu) << n;
  }
  EXPECT_EQ(indices(*c), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
  const std::vector<DrawGroup> groups = groupsOf(*c);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].endIndex, 6);
  EXPECT_EQ(groups[0].firstVertex, 0);
  // The range still follows the indices, whose highest is 3, and not the vertex count of 5.
  EXPECT_EQ(groups[0].endVertex, 4);
  EXPECT_EQ(groups[0].tag, 0);
  EXPECT_EQ(groups[0].textureId, 1);
}

TEST_F(MeshCompilerTest, SkinnedWorldSpaceVerticesCarryTheirBlock) {
  makeMesh(mesh, 3, {{0, 1, 2, 0, 0, 0, 0, 0, 0}});
  compile(0x21818d);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->formatCode, 37);
  const std::vector<uint8_t> bytes = vertexBytes(*c);
  for (int32_t n = 0; n < 3; ++n) {
    const MeshVertex& v = mesh.vertices[n];
    // In this format four float weights follow the position at 12, the four bone bytes sit at 28
    // and the normal at 32.
    const size_t at = static_cast<size_t>(n) * c->stride;
    EXPECT_TRUE(vec3At(bytes, at, v.worldPosition)) << n;
    EXPECT_TRUE(vec3At(bytes, at + 32, v.worldNormal)) << n;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(floatAt(bytes, at + 12 + 4 * static_cast<size_t>(k)), v.weights[k]) << n;
      EXPECT_EQ(bytes[at + 28 + static_cast<size_t>(k)], v.bones[k]) << n;
    }
  }
}

TEST_F(MeshCompilerTest, MeshesThatCannotBeCompiled) {
  // A mark beyond the eight lists of a key has nowhere to go.
  makeMesh(mesh, 3, {{0, 1, 2, 8, 0, 0, 0, 0, 0}});
  compile(0x200087);
  EXPECT_EQ(c, nullptr);
  // Buffers the device refuses leave nothing behind.
  mesh.faces[0].mark = 0;
  // The mark is valid again here, so the refused buffers are the one reason left for failure. The
  // fault is switched off straight after the compile to keep it from later calls.
  d3d9Faults().createResources = true;
  compile(0x200087);
  d3d9Faults().createResources = false;
  EXPECT_EQ(c, nullptr);
  // A container that failed halfway must not stay registered.
  EXPECT_EQ(containerRegistry.list.count, 0);
}

TEST_F(MeshCompilerTest, LightmappedMeshWithoutBlocksKeepsPageZero) {
  makeMesh(mesh, 3, {{0, 1, 2, 0, 6, 0, 1, 4, 0}});
  // The face asks for block 4 while the list is empty, so there is not even a block 0 to fall back
  // on. The compile still succeeds.
  compile(0x200287);
  ASSERT_NE(c, nullptr);
  const std::vector<DrawGroup> groups = groupsOf(*c);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].lightmapId, 0);
  EXPECT_EQ(groups[0].textureId, 6);
  EXPECT_EQ(groups[0].kind, 1);
}

}  // namespace
}  // namespace kro
