// Lightmaps of a world object: block sizes by chart area, the lightmap
// coordinates mapped into the blocks, and what a texel no light reaches holds.
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/textures/lightmap_pages.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

using ObjectLightmapsTest = WorldOnDeviceTest;

TEST_F(ObjectLightmapsTest, ChartAreaSetsTheBlockSizeAndTheLightmapCoordinates) {
  struct Case {
    float side;  // of the square chart
    float cells;
    float lo;
    float hi;
  };
  const Case kCases[] = {
      {2.0f, 1, 0.125f, 0.875f},       // area 4
      {2.5f, 2, 0.0625f, 0.9375f},     // area 6.25: half size
      {5.9f, 2, 0.0625f, 0.9375f},
      {6.0f, 4, 0.03125f, 0.96875f},   // area 36: full size
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    w->createLightmapTextures();
    ASSERT_EQ(r->lightmapBlocks.count, 8);
    WorldBuilder b = build();
    const Vec3 points[4] = {Vec3(0, 0, 0), Vec3(c.side, 0, 0), Vec3(c.side, 0, c.side), Vec3(0, 0, c.side)};
    const uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
    const int32_t i = b.addMesh(points, 4, corners, 2, kKindRoom);
    MeshObject& o = *w->objects[i].mesh;
    for (int s = 0; s < 6; ++s) o.lightSlots[s] = -1;
    w->computeObjectLightmaps(i);

    ASSERT_EQ(r->lightmapBlocks.count, 16) << c.side;
    for (int32_t f = 0; f < o.faceCount; ++f) {
      EXPECT_EQ(o.faces[f].uvMap0, 8) << c.side;
      EXPECT_EQ(o.faces[f].uvMap1, 9) << c.side;
    }
    float lo = 1.0f;
    float hi = 0.0f;
    for (int32_t v = 0; v < o.vertexCount; ++v) {
      EXPECT_EQ(o.vertices[v].scratch, c.cells) << c.side;
      for (const float u : {o.vertices[v].uv1.x, o.vertices[v].uv1.y}) {
        lo = u < lo ? u : lo;
        hi = u > hi ? u : hi;
      }
    }
    EXPECT_FLOAT_EQ(lo, c.lo) << c.side;
    EXPECT_FLOAT_EQ(hi, c.hi) << c.side;

    // No light: every layer holds the ambient copy, the direction block the up
    // direction.
    const uint8_t ambient[4] = {17, 12, 38, 255};
    const uint8_t up[4] = {128, 128, 255, 128};
    for (int32_t block = 8; block < 16; ++block) {
      const uint8_t* const copy = r->lightmapBlocks.getAt(block)->payload.pixelCopy;
      ASSERT_NE(copy, nullptr) << block;
      EXPECT_EQ(std::memcmp(copy, block == 9 ? up : ambient, 4), 0) << block;
    }
  }
}

// Red of the chart's first texel in layer 1 (slot 0 on) and layer 2 (slot 0
// off), and that texel's direction, with one point light at height above the
// chart's middle (on the side the chart faces when positive), moved by lateral
// along x.
struct LayerReds {
  int on;
  int off;
  uint8_t direction[4];
};

LayerReds litBy(World& w, Renderer& r, float height, float lateral = 0.0f) {
  emptyWorld(w);
  r.lightCount = 0;
  w.createLightmapTextures();
  WorldBuilder b(w);
  const Vec3 points[4] = {Vec3(0, 0, 0), Vec3(6, 0, 0), Vec3(6, 0, 6), Vec3(0, 0, 6)};
  const uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
  const int32_t i = b.addMesh(points, 4, corners, 2, kKindRoom);
  MeshObject& o = *w.objects[i].mesh;
  const Vec3 n = o.faces[0].normal;
  const int32_t l = b.addLight(Vec3(3 + height * n.x + lateral, height * n.y, 3 + height * n.z));
  r.lights[l].colour = Vec3(1, 1, 1);
  r.lights[l].attenuation = 0.1f;
  r.lights[l].range = 1000.0f;
  o.lightSlots[0] = l;
  for (int s = 1; s < 6; ++s) o.lightSlots[s] = -1;
  w.computeObjectLightmaps(i);
  LayerReds reds{r.lightmapBlocks.getAt(8)->payload.pixelCopy[0], r.lightmapBlocks.getAt(10)->payload.pixelCopy[0], {}};
  std::memcpy(reds.direction, r.lightmapBlocks.getAt(9)->payload.pixelCopy, 4);
  return reds;
}

TEST_F(ObjectLightmapsTest, PointLightFadesFromSevenTenthsOfTheDistanceScale) {
  // distanceScale 12: full strength to 8.4 from the texel, nothing from 12.0.
  const LayerReds near = litBy(*w, *r, 3.0f);
  const LayerReds fading = litBy(*w, *r, 9.5f);
  const LayerReds far = litBy(*w, *r, 12.5f);
  const LayerReds behind = litBy(*w, *r, -3.0f);
  EXPECT_EQ(near.off, 17);  // the ambient copy alone
  EXPECT_GT(near.on, fading.on);
  EXPECT_GT(fading.on, near.off);
  EXPECT_EQ(far.on, far.off);
  EXPECT_EQ(behind.on, behind.off);
}

// A light behind the chart adds neither colour nor direction; one exactly in
// its plane adds no colour but still turns the direction towards it.
TEST_F(ObjectLightmapsTest, LightInTheChartsPlaneGivesDirectionWithoutColour) {
  const uint8_t up[4] = {128, 128, 255, 128};
  const LayerReds behind = litBy(*w, *r, -3.0f);
  const LayerReds inPlane = litBy(*w, *r, 0.0f, 5.0f);
  const LayerReds above = litBy(*w, *r, 3.0f);
  EXPECT_EQ(behind.on, behind.off);
  EXPECT_EQ(std::memcmp(behind.direction, up, 4), 0);
  EXPECT_EQ(inPlane.on, inPlane.off);
  EXPECT_NE(std::memcmp(inPlane.direction, up, 4), 0);
  EXPECT_LT(inPlane.direction[2], 255);
  EXPECT_GT(above.on, above.off);
}

// A sun direction that a scene file holds as NaN, an infinity or a number
// whose square no float holds: the floor lit by the sun still gets its
// texels, their bytes plain values rather than undefined conversions.
TEST_F(ObjectLightmapsTest, SunDirectionOfNoNumberGivesPlainTexels) {
  struct Case {
    const char* what;
    float value;
    uint8_t direction[4];
  };
  const Case kCases[] = {
      {"NaN", NAN, {0, 0, 0, 128}},
      {"+Inf", INFINITY, {0, 0, 0, 128}},
      {"-Inf", -INFINITY, {0, 0, 0, 128}},
      {"1e30", 1e30f, {128, 128, 128, 128}},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    r->lightCount = 0;
    w->createLightmapTextures();
    w->sunDirection = Vec3(c.value, c.value, c.value);
    w->sunSampling = 0;
    WorldBuilder b = build();
    const Vec3 points[4] = {Vec3(0, 0, 0), Vec3(6, 0, 0), Vec3(6, 0, 6), Vec3(0, 0, 6)};
    const uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
    const int32_t i = b.addMesh(points, 4, corners, 2, kKindRoom);
    MeshObject& o = *w->objects[i].mesh;
    o.lightSlots[0] = kSunLight;
    for (int s = 1; s < 6; ++s) o.lightSlots[s] = -1;
    w->computeObjectLightmaps(i);
    const uint8_t* const direction = r->lightmapBlocks.getAt(9)->payload.pixelCopy;
    ASSERT_NE(direction, nullptr) << c.what;
    EXPECT_EQ(std::memcmp(direction, c.direction, 4), 0)
        << c.what << ": " << int{direction[0]} << " " << int{direction[1]} << " " << int{direction[2]};
  }
}

TEST_F(ObjectLightmapsTest, BumpMappedObjectIsLeftAlone) {
  w->createLightmapTextures();
  WorldBuilder b = build();
  const int32_t i = b.addBox(Vec3(0, 0, 0), Vec3(8, 8, 8), kKindRoom);
  w->objects[i].bumpMapped = 1;
  w->computeObjectLightmaps(i);
  EXPECT_EQ(r->lightmapBlocks.count, 8);
}

// Three point lights over a 6 x 6 floor, each saturating one channel: slot 0
// red, slot 1 green, slot 2 blue. Layer m holds the slots of m's bits, so every
// texel of block B + m (B for layer 1) is known byte for byte; block B + 1
// holds the light directions (alpha 128, pointing up out of the chart).
TEST_F(ObjectLightmapsTest, LayersGoToBlocksBThenBPlusTwoToSevenAndDirectionsToBPlusOne) {
  w->createLightmapTextures();
  WorldBuilder b = build();
  const Vec3 points[4] = {Vec3(0, 0, 0), Vec3(6, 0, 0), Vec3(6, 0, 6), Vec3(0, 0, 6)};
  const uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
  const int32_t i = b.addMesh(points, 4, corners, 2, kKindRoom);
  MeshObject& o = *w->objects[i].mesh;
  const Vec3 n = o.faces[0].normal;
  const Vec3 colours[3] = {Vec3(1000, 0, 0), Vec3(0, 1000, 0), Vec3(0, 0, 1000)};
  for (int s = 0; s < 3; ++s) {
    const int32_t l = b.addLight(Vec3(1.5f * (s + 1) + 3 * n.x, 3 * n.y, 3 + 3 * n.z));
    r->lights[l].colour = colours[s];
    r->lights[l].attenuation = 0.1f;
    r->lights[l].range = 1000.0f;
    o.lightSlots[s] = l;
  }
  for (int s = 3; s < 6; ++s) o.lightSlots[s] = -1;
  const int32_t first = r->lightmapBlocks.count;
  w->computeObjectLightmaps(i);
  ASSERT_EQ(r->lightmapBlocks.count, first + 8);
  EXPECT_EQ(o.faces[0].uvMap0, first);
  EXPECT_EQ(o.faces[0].uvMap1, first + 1);

  const size_t bytes = static_cast<size_t>(lightmapSize) * lightmapSize * 4;
  const uint8_t ambient[3] = {17, 12, 38};
  for (int m = 1; m <= 7; ++m) {
    const int32_t block = m == 1 ? first : first + m;
    std::vector<uint8_t> expected(bytes);
    for (size_t t = 0; t < bytes; t += 4) {
      for (int c = 0; c < 3; ++c) expected[t + c] = (m >> c & 1) != 0 ? 255 : ambient[c];
      expected[t + 3] = 255;
    }
    const uint8_t* const copy = r->lightmapBlocks.getAt(block)->payload.pixelCopy;
    ASSERT_NE(copy, nullptr) << m;
    EXPECT_EQ(std::memcmp(copy, expected.data(), bytes), 0) << "layer " << m << " in block " << block;
  }
  const uint8_t* const directions = r->lightmapBlocks.getAt(first + 1)->payload.pixelCopy;
  ASSERT_NE(directions, nullptr);
  for (size_t t = 0; t < bytes; t += 4) {
    ASSERT_EQ(directions[t + 3], 128) << t;
    ASSERT_GT(directions[t + 2], 128) << t;
  }
}

// A full atlas: the chart gets no blocks, nothing is uploaded, its faces keep
// their blocks and its lightmap coordinates stay the chart's own 0..1, not
// mapped into a block.
TEST_F(ObjectLightmapsTest, FullAtlasSkipsTheChart) {
  r->setState(35, 2);
  w->createLightmapTextures();
  // Both rotation slots on the last page id, filled: no page left to open.
  r->lightmapPageSlots[0] = 2047;
  r->lightmapPageSlots[1] = 2047;
  r->createLightmapPage(2047);
  std::memset(r->lightmapOccupancy[2047], 1, static_cast<size_t>(lightmapGridSize()) * lightmapGridSize());
  WorldBuilder b = build();
  const int32_t i = b.addBox(Vec3(0, 0, 0), Vec3(8, 8, 8), kKindRoom);
  MeshObject& o = *w->objects[i].mesh;
  for (int s = 0; s < 6; ++s) o.lightSlots[s] = -1;
  for (int32_t f = 0; f < o.faceCount; ++f) o.faces[f].uvMap0 = o.faces[f].uvMap1 = 77;
  for (int32_t v = 0; v < o.vertexCount; ++v) o.vertices[v].scratch = 5.0f;
  const int32_t blocks = r->lightmapBlocks.count;
  w->computeObjectLightmaps(i);
  EXPECT_EQ(r->lightmapBlocks.count, blocks);
  for (int32_t f = 0; f < o.faceCount; ++f) {
    EXPECT_EQ(o.faces[f].uvMap0, 77) << f;
    EXPECT_EQ(o.faces[f].uvMap1, 77) << f;
  }
  for (int32_t v = 0; v < o.vertexCount; ++v) {
    for (const float u : {o.vertices[v].uv1.x, o.vertices[v].uv1.y}) EXPECT_TRUE(u == 0.0f || u == 1.0f) << v;
    EXPECT_EQ(o.vertices[v].scratch, 5.0f) << v;
  }
}

// The sun's plant-shadow samples leave only one trace: the last-level mesh of
// each plant they would test is placed at the plant. A 6 x 6 floor at y 0 lit
// by the sun straight down; the plant's prepared box is 2 x 2 x 2 around box.
TEST_F(ObjectLightmapsTest, SunSamplesPlaceTheLastLevelMeshOfPlantsOverTheChart) {
  struct Case {
    const char* what;
    Vec3 position;  // of the plant
    Vec3 box;
    int32_t tableValue;
    int32_t sunSampling;
    int32_t slot;
    bool placed;
  };
  const Case kCases[] = {
      {"over the floor", Vec3(3, 2, 3), Vec3(3, 2, 3), 700, 1, kSunLight, true},
      {"over a corner of the floor", Vec3(25, 2, -19), Vec3(-0.9f, 2, 6.9f), 700, 1, kSunLight, true},
      {"table refuses every sample", Vec3(3, 2, 3), Vec3(3, 2, 3), 350, 1, kSunLight, false},
      {"sampling off", Vec3(3, 2, 3), Vec3(3, 2, 3), 700, 0, kSunLight, false},
      {"no sun slot", Vec3(3, 2, 3), Vec3(3, 2, 3), 700, 1, -1, false},
      {"in the window, box beside the floor", Vec3(13, 2, 3), Vec3(13, 2, 3), 700, 1, kSunLight, false},
      {"box over the floor, plant past the window", Vec3(3, 2, 26), Vec3(3, 2, 3), 700, 1, kSunLight, false},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    w->createLightmapTextures();
    w->sunDirection = Vec3(0, -1, 0);
    w->sunSampling = c.sunSampling;
    delete[] w->randomTable;
    w->randomTable = new int32_t[128 * 128];
    for (int32_t t = 0; t < 128 * 128; ++t) w->randomTable[t] = c.tableValue;
    WorldBuilder b = build();
    const Vec3 points[4] = {Vec3(0, 0, 0), Vec3(6, 0, 0), Vec3(6, 0, 6), Vec3(0, 0, 6)};
    const uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
    const int32_t i = b.addMesh(points, 4, corners, 2, kKindRoom);
    MeshObject& o = *w->objects[i].mesh;
    o.lightSlots[0] = c.slot;
    for (int s = 1; s < 6; ++s) o.lightSlots[s] = -1;

    const Vec3& at = c.position;
    BranchObject* const first = new BranchObject();
    first->parameters = new BranchParameters();
    first->parameters->lastLevel = 1;
    first->position = at;
    first->preparedMin = c.box.minus(1, 1, 1);
    first->preparedMax = c.box.plus(1, 1, 1);
    first->preparedCentre = c.box;
    first->prepared = 1;
    BranchObject* const second = new BranchObject();
    MeshObject* const leaves = new MeshObject();
    leaves->makeSharedVertexBox(0.5f, 0.5f, 0.5f);
    leaves->ROT = Vec3(30, 40, 50);
    leaves->POS = Vec3(-7, -7, -7);
    second->meshes[1] = leaves;
    w->branches[0] = BranchPair{first, second};
    w->branchCount = 1;

    w->computeObjectLightmaps(i);
    if (c.placed) {
      EXPECT_EQ(leaves->ROT.x + leaves->ROT.y + leaves->ROT.z, 0.0f) << c.what;
      EXPECT_EQ(leaves->POS.x, at.x) << c.what;
      EXPECT_EQ(leaves->POS.y, at.y) << c.what;
      EXPECT_EQ(leaves->POS.z, at.z) << c.what;
      const Vec3 expected = leaves->vertices[0].position.plus(at.x, at.y, at.z);
      EXPECT_FLOAT_EQ(leaves->vertices[0].worldPosition.x, expected.x) << c.what;
      EXPECT_FLOAT_EQ(leaves->vertices[0].worldPosition.y, expected.y) << c.what;
      EXPECT_FLOAT_EQ(leaves->vertices[0].worldPosition.z, expected.z) << c.what;
    } else {
      EXPECT_EQ(leaves->ROT.x, 30.0f) << c.what;
      EXPECT_EQ(leaves->POS.x, -7.0f) << c.what;
    }
  }
}

}  // namespace
}  // namespace kro
