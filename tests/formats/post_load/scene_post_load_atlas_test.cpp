// The atlas lightmap path: the block table and the remap of each layer
// vertex's lightmap coordinates into its block's texel range.
#include <vector>

#include "formats/scene_read/scene_load_flags.h"
#include "render/textures/lightmap_pages.h"
#include "tests/formats/post_load/scene_post_load_fixture.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

constexpr int32_t kSize = 8;  // texels per side of a lightmap

// Blocks by index with these cell counts: levels 0, 1, 2, none (3 and 0
// cells), and counts outside 0..4 taken as 1.
constexpr int32_t kBlockCells[] = {1, 2, 4, 3, 0, 7, -1};
constexpr int32_t kBlockCount = sizeof(kBlockCells) / sizeof(kBlockCells[0]);

float remapped(float c, int32_t cells) {
  const float lo = cells == 4 ? 0.03125f : cells == 2 ? 0.0625f : 0.125f;
  const float hi = 1.0f - lo;
  const float x = static_cast<float>(cells == 4 || cells == 2 ? cells : 1) * kSize * 0.25f;
  const float t0 = 0.5f / x;
  const float t1 = (x - 0.5f) / x;
  return ((c - lo) / (hi - lo)) * (t1 - t0) + t0;
}

class AtlasRemapTest : public ScenePostLoadTest {
 protected:
  void SetUp() override {
    ScenePostLoadTest::SetUp();
    for (const int32_t cells : kBlockCells) {
      LightmapBlock block{};
      block.widthCells = cells;
      block.heightCells = cells;
      r->lightmapBlocks.append(block);
    }
  }

  // A layer mesh of one face per entry of blocks (three vertices each, uv1
  // (0.3, 0.6)) and one vertex no face names, as world object of the kind.
  MeshObject& layerWithFaces(uint32_t kind, const std::vector<int32_t>& blocks) {
    WorldBuilder b = build();
    const int32_t i = b.addPoint(Vec3(0, 0, 0), kind);
    MeshObject* const layer = new MeshObject();
    const int32_t faces = static_cast<int32_t>(blocks.size());
    layer->allocateArrays(3 * faces + 1, faces);
    for (int32_t v = 0; v < layer->vertexCount; ++v) {
      layer->vertices[v] = MeshVertex{};
      layer->vertices[v].uv1 = Vec2(0.3f, 0.6f);
    }
    for (int32_t f = 0; f < faces; ++f) {
      layer->faces[f] = MeshFace{};
      layer->faces[f].setIndices(3 * f, 3 * f + 1, 3 * f + 2);
      layer->faces[f].uvMap0 = blocks[f];
    }
    w->objects[i].renderMesh = layer;
    return *layer;
  }
};

TEST_F(AtlasRemapTest, TheTableListsEveryBlockAndEndsWithNull) {
  LightmapBlock** const table = lightmapBlockTable(*r);
  for (int32_t k = 0; k < kBlockCount; ++k) EXPECT_EQ(table[k], &r->lightmapBlocks.getAt(k)->payload) << k;
  EXPECT_EQ(table[kBlockCount], nullptr);
  delete[] table;
}

// Open-air layers keep block 0; others read block 0 as block 3 (no level).
// An index past the blocks counts as block 0.
TEST_F(AtlasRemapTest, EachVertexMovesIntoItsBlocksTexelRange) {
  struct Case {
    const char* what;
    uint32_t kind;
    int32_t block;
    int32_t cellsRead;  // 0 for coordinates left as they are
    int32_t blockAfter;
  };
  const Case kCases[] = {
      {"one cell", kKindOpenAir, 0, 1, 0},
      {"two cells", kKindOpenAir, 1, 2, 1},
      {"four cells", kKindOpenAir, 2, 4, 2},
      {"three cells", kKindOpenAir, 3, 0, 3},
      {"no cells", kKindOpenAir, 4, 0, 4},
      {"seven cells count as one", kKindOpenAir, 5, 1, 5},
      {"negative cells count as one", kKindOpenAir, 6, 1, 6},
      {"past the blocks: block 0", kKindOpenAir, 99, 1, 0},
      {"negative: block 0", kKindOpenAir, -4, 1, 0},
      {"room, block 0 read as 3", kKindRoom, 0, 0, 3},
      {"room, past the blocks", kKindRoom, 99, 0, 3},
      {"room, two cells", kKindRoom, 1, 2, 1},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    MeshObject& layer = layerWithFaces(c.kind, {c.block});
    remapAtlasLightmapUv(*w, kSize);
    EXPECT_EQ(layer.faces[0].uvMap0, c.blockAfter) << c.what;
    for (int32_t v = 0; v < 3; ++v) {
      const Vec2 uv = layer.vertices[v].uv1;
      EXPECT_FLOAT_EQ(uv.x, c.cellsRead == 0 ? 0.3f : remapped(0.3f, c.cellsRead)) << c.what;
      EXPECT_FLOAT_EQ(uv.y, c.cellsRead == 0 ? 0.6f : remapped(0.6f, c.cellsRead)) << c.what;
    }
  }
}

// A vertex named by two faces follows the later one; a vertex no face names
// keeps its coordinates whatever its flag word held.
TEST_F(AtlasRemapTest, SharedVerticesFollowTheLastFaceAndUnnamedOnesStay) {
  MeshObject& layer = layerWithFaces(kKindOpenAir, {1, 2});
  layer.faces[1].v[0] = 0;                   // vertex 0 is named by faces 0 and 1
  layer.vertices[3].uv1 = Vec2(0.9f, 0.9f);  // named by no face now
  layer.vertices[6].flag = 1;                // the unnamed vertex's stale flag names face 1
  remapAtlasLightmapUv(*w, kSize);
  EXPECT_FLOAT_EQ(layer.vertices[0].uv1.x, remapped(0.3f, 4));
  EXPECT_FLOAT_EQ(layer.vertices[1].uv1.x, remapped(0.3f, 2));
  EXPECT_FLOAT_EQ(layer.vertices[3].uv1.x, 0.9f);
  EXPECT_FLOAT_EQ(layer.vertices[6].uv1.x, 0.3f);
  EXPECT_FLOAT_EQ(layer.vertices[6].uv1.y, 0.6f);
}

// The flag word keeps face numbers to 32,767: larger layers keep their
// coordinates.
TEST_F(AtlasRemapTest, LayersAbove32767FacesAreLeftAlone) {
  for (const int32_t faces : {32767, 32768}) {
    emptyWorld(*w);
    MeshObject& layer = layerWithFaces(kKindOpenAir, std::vector<int32_t>(faces, 1));
    remapAtlasLightmapUv(*w, kSize);
    EXPECT_FLOAT_EQ(layer.vertices[0].uv1.x, faces <= 32767 ? remapped(0.3f, 2) : 0.3f) << faces;
    EXPECT_EQ(layer.faces[faces - 1].uvMap0, 1) << faces;
  }
}

// The whole path in a load: lightmap size 4 with the size-4 load flag, 16
// with the size-16 flag (and no remap), 8 without either; size 4 wins when
// both are set.
TEST_F(ScenePostLoadTest, TheAtlasPathChoosesTheLightmapSize) {
  struct Case {
    uint32_t loadFlags;
    int32_t size;
  };
  const Case kCases[] = {{kLoadAtlasSize4, 4}, {kLoadAtlasSize16, 16}, {kLoadAtlasSize4 | kLoadAtlasSize16, 4}, {0, 8}};
  for (const Case& c : kCases) {
    emptyWorld(*w);
    r->freeLightmapAtlas();
    WorldBuilder b = build();
    b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
    giveLayerMeshes();
    likeTheScenePlayer();
    w->sceneBspMode = 1;
    w->buildVertexBuffers = 0;
    runScenePostLoad(*w, c.loadFlags, 1);
    EXPECT_EQ(w->lightmapSize, c.size) << c.loadFlags;
    EXPECT_EQ(lightmapSize, c.size) << c.loadFlags;
  }
}

}  // namespace
}  // namespace kro
