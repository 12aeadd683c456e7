// Lightmaps computed at load for a light whose colour or attenuation a file
// made NaN, infinite or negative zero: the scene loads and draws, the texels
// that light reaches come out black in the channels it spoiled, and a clean
// light on another floor keeps its texels byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "tests/formats/made_scene_frames.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr int32_t kCleanFloor = 0;
constexpr int32_t kDamagedFloor = 1;
constexpr size_t kTexelBytes = 4;

// Two floors 40 apart, far beyond a light's reach (the world's distance scale,
// 12): the clean light over the first, the damaged one over the second.
SceneDescription twoLitFloors(const LightDescription& damaged) {
  SceneDescription d;
  for (const float x : {0.0f, 40.0f}) {
    ObjectDescription floor;
    floor.name = x == 0.0f ? "clean floor" : "damaged floor";
    floor.size = Vec3(6.0f, 1.0f, 6.0f);
    floor.POS = Vec3(x, 0.0f, 0.0f);
    floor.textures = {0};
    d.objects.push_back(floor);
  }
  d.lights.push_back(LightDescription{Vec3(-1.0f, -3.0f, 0.5f), Vec3(0.5f, 0.4f, 0.3f), 0.02f, 20.0f});
  d.lights.push_back(damaged);
  d.materials.push_back(MaterialDescription{0, 16, 16, 7});
  return d;
}

// The texels of the blocks an object's layer faces name (uvMap0 the lit
// layer, uvMap1 the light directions), block after block.
struct FloorTexels {
  std::vector<uint8_t> colours;
  std::vector<uint8_t> directions;
};

class DamagedLightLightmaps : public MadeSceneFrames {
 protected:
  void TearDown() override {
    std::remove(path().c_str());
    MadeSceneFrames::TearDown();
  }

  static std::string path() { return "damaged_light_" + std::to_string(getpid()) + ".kro"; }

  // The description written by the lit route (its load computes the
  // lightmaps and writes them), that file loaded as the scene player loads
  // it and drawn once; the texels of both floors.
  void loadAndDraw(const SceneDescription& d, FloorTexels floors[2]) {
    w->freeAll();
    ASSERT_TRUE(writeSceneFile(d, SceneChoices{0, false, true}, path().c_str()));
    ASSERT_EQ(loadScene(*w, path().c_str(), kScenePlayerLoad), 1);
    ASSERT_EQ(w->objectCount, 2);
    drawFrame(d);
    for (int32_t i = 0; i < 2; ++i) {
      const MeshObject* const layer = w->objects[i].renderMesh;
      ASSERT_NE(layer, nullptr);
      std::set<int32_t> seen;
      for (int32_t f = 0; f < layer->faceCount; ++f) {
        if (!seen.insert(layer->faces[f].uvMap0).second) continue;
        appendBlock(layer->faces[f].uvMap0, floors[i].colours);
        appendBlock(layer->faces[f].uvMap1, floors[i].directions);
      }
    }
  }

  void appendBlock(int32_t block, std::vector<uint8_t>& out) const {
    ASSERT_GE(block, 0);
    ASSERT_LT(block, r->lightmapBlocks.count);
    const LightmapBlock& b = r->lightmapBlocks.getAt(block)->payload;
    ASSERT_NE(b.pixelCopy, nullptr) << block;
    const size_t side = static_cast<size_t>(lightmapSize) / 4;
    const size_t bytes = side * static_cast<size_t>(b.widthCells) * side * static_cast<size_t>(b.heightCells) * kTexelBytes;
    out.insert(out.end(), b.pixelCopy, b.pixelCopy + bytes);
  }
};

TEST_F(DamagedLightLightmaps, ReachedTexelsTurnBlackAndTheCleanFloorKeepsItsTexels) {
  const Vec3 where(41.0f, -3.0f, -0.5f);
  const LightDescription plain{where, Vec3(0.7f, 0.8f, 0.6f), 0.02f, 20.0f};
  struct Case {
    const char* what;
    LightDescription damaged;
    // The same light with what the damage spoils taken out: the spoiled
    // colour component 0, or, for a spoiled attenuation, no colour at all.
    LightDescription reference;
    // -1: every channel of the texels the light reaches is black, the others
    // as in the reference; otherwise that channel is black on every texel of
    // the floor.
    int32_t channel;
  };
  const Case kCases[] = {
      {"NaN red", {where, Vec3(NAN, 0.8f, 0.6f), 0.02f, 20.0f}, {where, Vec3(0.0f, 0.8f, 0.6f), 0.02f, 20.0f}, 0},
      {"-Inf green", {where, Vec3(0.7f, -INFINITY, 0.6f), 0.02f, 20.0f}, {where, Vec3(0.7f, 0.0f, 0.6f), 0.02f, 20.0f}, 1},
      {"NaN attenuation", {where, plain.colour, NAN, 20.0f}, {where, Vec3(), 0.02f, 20.0f}, -1},
      {"-0 attenuation", {where, plain.colour, -0.0f, 20.0f}, {where, Vec3(), 0.02f, 20.0f}, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FloorTexels damaged[2];
    FloorTexels reference[2];
    loadAndDraw(twoLitFloors(c.damaged), damaged);
    loadAndDraw(twoLitFloors(c.reference), reference);
    EXPECT_EQ(damaged[kCleanFloor].colours, reference[kCleanFloor].colours);
    EXPECT_EQ(damaged[kCleanFloor].directions, reference[kCleanFloor].directions);
    // Where a light points does not hang on its colour or attenuation.
    EXPECT_EQ(damaged[kDamagedFloor].directions, reference[kDamagedFloor].directions);
    const std::vector<uint8_t>& got = damaged[kDamagedFloor].colours;
    const std::vector<uint8_t>& want = reference[kDamagedFloor].colours;
    ASSERT_EQ(got.size(), want.size());
    int32_t black = 0;
    for (size_t t = 0; t < got.size(); t += kTexelBytes) {
      const uint8_t* const g = &got[t];
      const uint8_t* const e = &want[t];
      if (c.channel >= 0) {
        ASSERT_EQ(g[c.channel], 0) << t;
        for (int32_t k = 0; k < 3; ++k) {
          if (k != c.channel) {
            ASSERT_EQ(g[k], e[k]) << t;
          }
        }
        ++black;
        continue;
      }
      const bool isBlack = g[0] == 0 && g[1] == 0 && g[2] == 0;
      black += isBlack ? 1 : 0;
      if (!isBlack) {
        ASSERT_EQ(std::memcmp(g, e, 3), 0) << t;
      }
    }
    EXPECT_GT(black, 0);
  }
}

}  // namespace
}  // namespace kro
