// The mosaic row on a scene file with one vertex x that is no number, infinite
// or huge: the row plays its frames, and each face takes a plain colour of the
// picture, a coordinate that is no number counting as column 0. The colouring
// of bad coordinates on a small palette: NaN at column 0, values beyond the
// int range at the wrap of the int limit of their sign.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "demo/scenes/mosaic/mosaic_pieces.h"
#include "foundation/codecs/png.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/demo/scenes/mosaic/mosaic_scene_fixture.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

constexpr float kBadX[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e30f};

// The first object of the show's mosaic_low with kBadX[k] as the x of its
// first vertex that two faces share: a corner of a piece that is drawn.
template <size_t k>
void damagedFirstObject(MeshObject& m) {
  describeMosaicLowScene().objects[0].shape(m);
  std::vector<int32_t> uses(static_cast<size_t>(m.vertexCount), 0);
  for (int32_t f = 0; f < m.faceCount; ++f) {
    for (const uint32_t corner : m.faces[f].v) {
      if (++uses[corner] == 2) {
        m.vertices[corner].position.x = kBadX[k];
        return;
      }
    }
  }
}

// A bad x: its name, the first object's shape with it, and whether a texture
// coordinate comes out as no number.
struct BadX {
  const char* name;
  void (*shape)(MeshObject&);
  bool noNumberCoordinates;
};

const BadX kBadXCases[] = {{"NaN", damagedFirstObject<0>, true},
                           {"PlusInf", damagedFirstObject<1>, true},
                           {"MinusInf", damagedFirstObject<2>, true},
                           {"1e30", damagedFirstObject<3>, false}};

class DamagedMosaicNumbers : public MosaicDataTest, public testing::WithParamInterface<BadX> {};

TEST_P(DamagedMosaicNumbers, PlainColoursAndTheRowPlaysOn) {
  const BadX& c = GetParam();
  replaceInData("mosaic_low.kro", "");
  SceneDescription scene = describeMosaicLowScene();
  scene.objects[0].shape = c.shape;
  ASSERT_TRUE(writeSceneFile(scene, SceneChoices{}, "data/mosaic_low.kro"));
  EXPECT_TRUE(runPart(0, 0.2f));
  EXPECT_EQ(presents(), 4);
  expectCleanedUp();

  // The colouring equals that of the same source with every coordinate that
  // is no number set to 0.
  Image indices{};
  ASSERT_TRUE(loadPng("data/mosaic1.png", &indices, kPaletteIndexMode));
  // Part 0 draws its pieces over index 1.
  const MosaicPalette palette{indices.pixels, indices.width, indices.height, 1};
  resetSceneSystem();
  loadSceneFile(world, "data/mosaic_low.kro");
  ASSERT_GT(world.objectCount, 0);
  MeshObject* source = weldMosaicSource(*world.objects[0].mesh);
  colourMosaicFaces(*source, palette);
  std::vector<uint32_t> groups;
  for (int32_t f = 0; f < source->faceCount; ++f) groups.push_back(source->faces[f].group);
  int32_t noNumbers = 0;
  for (int32_t i = 0; i < source->vertexCount; ++i) {
    Vec2& uv = source->vertices[i].uv0;
    if (!std::isnan(uv.x)) continue;
    uv.x = 0.0f;
    ++noNumbers;
  }
  EXPECT_EQ(noNumbers > 0, c.noNumberCoordinates);
  colourMosaicFaces(*source, palette);
  for (int32_t f = 0; f < source->faceCount; ++f) EXPECT_EQ(groups[static_cast<size_t>(f)], source->faces[f].group) << f;
  releaseMesh(source);
  world.freeAll();
  std::free(indices.pixels);
}

INSTANTIATE_TEST_SUITE_P(BadX, DamagedMosaicNumbers, testing::ValuesIn(kBadXCases),
                         [](const testing::TestParamInfo<BadX>& info) { return std::string(info.param.name); });

// One face whose three corners share the bad u, v in the middle of a 4 x 1
// palette of indices 3, 7, 9 and 5.
TEST(DamagedMosaicCoordinates, NoNumberTakesColumnZeroAndBeyondTheIntRangeTheWrapOfItsLimit) {
  constexpr uint8_t kIndices[4] = {3, 7, 9, 5};
  const MosaicPalette palette{kIndices, 4, 1, 1};
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float u;
    uint32_t group;
  } kCases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 3},
      {inf, 5},  // INT_MAX: column 3
      {1e30f, 5},
      {-inf, 3},  // INT_MIN: column 0
      {-1e30f, 3},
  };
  for (const auto& c : kCases) {
    MeshObject face;
    face.allocateArrays(3, 1);
    face.faces[0] = MeshFace{};
    for (uint32_t k = 0; k < 3; ++k) {
      face.vertices[k] = MeshVertex{};
      face.vertices[k].uv0.set(c.u, 0.5f);
      face.faces[0].v[k] = k;
    }
    colourMosaicFaces(face, palette);
    EXPECT_EQ(face.faces[0].group, c.group) << c.u;
    face.freeMeshData();
  }
}

}  // namespace
}  // namespace kro
