// A layer compiled with its blocks looked up once gives the container the
// plain compile gives: the same vertices, indices and draw groups.
#include "world/draw/layer_compile.h"

#include <cstring>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "tests/world/world_fixture.h"
#include "world/draw/layer_formats.h"

namespace kro {
namespace {

using LayerCompileTest = WorldOnDeviceTest;

// Copies the start of the buffer out under a lock of the whole buffer; bytes must not exceed its
// size. A failed lock gives an empty vector.
std::vector<uint8_t> bufferBytes(IDirect3DVertexBuffer9* buffer, size_t bytes) {
  void* data = nullptr;
  std::vector<uint8_t> out(bytes);
  if (buffer->Lock(0, 0, &data, 0) != D3D_OK) return {};
  std::memcpy(out.data(), data, bytes);
  buffer->Unlock();
  return out;
}

// A second overload is needed because the Direct3D 9 vertex and index buffer interfaces share no
// base that has Lock.
std::vector<uint8_t> bufferBytes(IDirect3DIndexBuffer9* buffer, size_t bytes) {
  void* data = nullptr;
  std::vector<uint8_t> out(bytes);
  if (buffer->Lock(0, 0, &data, 0) != D3D_OK) return {};
  std::memcpy(out.data(), data, bytes);
  buffer->Unlock();
  return out;
}

TEST_F(LayerCompileTest, SameContainerAsThePlainCompile) {
  w->createLightmapTextures();
  WorldBuilder b = build();
  for (int32_t k = 0; k < 3; ++k) {
    // The boxes stand apart along x, at 0..2, 4..6 and 8..10.
    const int32_t i = b.addBox(Vec3(4.0f * k, 0, 0), Vec3(4.0f * k + 2, 2, 2), kKindRoom);
    for (int32_t s = 0; s < 3; ++s) w->objects[i].mesh->lightSlots[s] = -1;
    w->computeObjectLightmaps(i);
  }
  // The last box's faces alternate between the atlas's first block and the
  // blocks of their charts, and a few name blocks past the atlas.
  MeshObject& m = *w->objects[2].mesh;
  // The three patterns overlap: face 10 gets mark 1, uvMap0 0 and uvMap1 100000, while face 3 gets
  // mark 0 and keeps both its blocks.
  for (int32_t f = 0; f < m.faceCount; ++f) {
    MeshFace& face = m.faces[f];
    face.mark = static_cast<uint32_t>(f % 3);
    if (f % 2 == 0) face.uvMap0 = 0;
    if (f % 5 == 0) face.uvMap1 = 100000;
  }
  // Guards against an empty comparison: with few blocks in the atlas the lookups would have little
  // to differ on.
  ASSERT_GT(r->lightmapBlocks.count, 24);
  for (const uint32_t flags : {kLayerFlags, kLayerFlags | kSubdividedLayerExtra}) {
    VertexBufferContainer* plain = r->compileMesh(&m, flags);
    VertexBufferContainer* looked = compileLayerMesh(*r, &m, flags);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(looked, nullptr);
    // The counts are asserted, not just expected, because the byte sizes below come from the plain
    // container and are used to read both.
    ASSERT_EQ(looked->vertexCount, plain->vertexCount);
    ASSERT_EQ(looked->indexCount, plain->indexCount);
    const size_t vertexBytes = static_cast<size_t>(plain->vertexCount) * plain->stride;
    const size_t indexBytes = static_cast<size_t>(plain->indexCount) * sizeof(uint16_t);
    EXPECT_EQ(bufferBytes(looked->vertexBuffer, vertexBytes), bufferBytes(plain->vertexBuffer, vertexBytes));
    EXPECT_EQ(bufferBytes(looked->indexBuffer, indexBytes), bufferBytes(plain->indexBuffer, indexBytes));
    ASSERT_EQ(looked->drawGroups.count, plain->drawGroups.count);
    for (int32_t g = 0; g < plain->drawGroups.count; ++g) {
      const DrawGroup& a = plain->drawGroups.getAt(g)->payload;
      const DrawGroup& c = looked->drawGroups.getAt(g)->payload;
      // Compares whole structs as raw bytes, so even padding has to match.
      EXPECT_EQ(std::memcmp(&a, &c, sizeof(DrawGroup)), 0) << g;
    }
    // Both containers belong to the test and are released in each round, before the next flags are
    // compiled.
    releaseContainer(plain);
    releaseContainer(looked);
  }
}

}  // namespace
}  // namespace kro
