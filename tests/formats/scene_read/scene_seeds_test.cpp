// The seed files of the scene_load fuzz target, made by the builder: each
// covers a set of forms, packings and versions and must load. With
// KRO_SCENE_SEED_DIR set they are also written there (tools/make_scene_corpus.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/scene_read/scene_load_flags.h"
#include "tests/formats/scene_read/scene_load_fixture.h"

namespace kro {
namespace {

BuilderMesh sizedBox(float size, uint32_t texture) { return builderBox(Vec3(0, 0, 0), Vec3(size, size, size), texture); }

BuilderPlant seededPlant(float scale, uint32_t shadow) {
  BuilderPlant p{};
  p.words[0] = 1;
  const float values[9] = {0.0f, 0.5f, 0.05f, 0.2f, 0.0f, 6.0f, 30.0f, 0.3f, scale};
  // Copies the bits of each float into a 32-bit word; an assignment would convert the value
  // instead. values[0] goes to words[1], and the scale, values[8], to words[9].
  for (int k = 1; k <= 9; ++k) std::memcpy(&p.words[k], &values[k - 1], 4);
  p.position = Vec3(5, 0, 5);
  p.shadowExcluded = shadow;
  return p;
}

std::vector<BuilderLightmap> lightmaps(uint32_t n, const std::vector<uint32_t>& cells, size_t bytesPerTexel) {
  std::vector<BuilderLightmap> maps;
  for (uint32_t c : cells) {
    // At n = 8, four cells give a side of 8 texels and one cell a side of 2. The division is exact
    // only while c * n is a multiple of 4.
    const size_t side = c * n / 4;
    std::vector<uint8_t> t(side * side * bytesPerTexel);
    for (size_t k = 0; k < t.size(); ++k) t[k] = static_cast<uint8_t>(k * 13 + c);
    maps.push_back(BuilderLightmap{c, t});
  }
  return maps;
}

struct SceneSeed {
  std::string name;
  SceneFileBuilder file;
  // What the load must return. A 0 is not a failure here, as lastLoadFailed() must stay false for
  // every seed.
  uint8_t result;
};

std::vector<SceneSeed> sceneSeeds() {
  std::vector<SceneSeed> out;
  {
    SceneFileBuilder b;
    b.sceneText("seed");
    b.blob({1, 2, 3, 4});
    b.script(1, "void OPEN() {}");
    b.layerFlags({1, 0, 1});
    BuilderAnimation a;
    a.lastKey = 3;
    a.worldTracks = 2;
    a.addedTracks = 1;
    b.animation(3, a);
    b.sceneParameters(SceneFileBuilder::SceneParameters());
    const float light[15] = {0.2f, 0.2f, 0.3f, 1, 1, 1, 0.9f, 0, 0, 0, 0, 0, 0.3f, -1, 0.2f};
    b.lightBlock(light);
    out.push_back({"leading_blocks", b, 1});
  }
  // Version 3 is covered by the leading blocks above, so the three animation versions each have a
  // seed.
  for (const uint8_t version : {1, 2}) {
    SceneFileBuilder b;
    BuilderAnimation a;
    a.lastKey = 2;
    a.worldTracks = 1;
    a.addedTracks = 2;
    b.animation(version, a);
    out.push_back({"animation_v" + std::to_string(version), b, 1});
  }
  {
    SceneFileBuilder b;
    b.plants(1, {seededPlant(1.0f, 0), seededPlant(1.0f, 0)});
    out.push_back({"plants_v1", b, 1});
    SceneFileBuilder c;
    // The two plants differ in their shadow mark and scale, unlike the equal pair of the version 1
    // seed.
    c.plants(3, {seededPlant(1.0f, 1), seededPlant(2.0f, 0)});
    out.push_back({"plants_v3", c, 1});
  }
  struct Group {
    const char* name;
    GroupForm form;
    uint8_t packing;
    uint32_t filterCode;
    uint32_t lightmapFormat;
    bool rgb;
    std::vector<uint32_t> cells;
  };
  // These rows keep within what the lightmap reader accepts: the first record has four cells, and
  // the filter code is at most 2. The refusal tests use a first record of 2 cells and a filter
  // code of 3 as damage.
  const Group kGroups[] = {
      {"form_a1_format1", GroupForm::A, 1, 0, 1, false, {4, 4}},
      {"form_a2_format2", GroupForm::A, 2, 1, 2, false, {4, 4}},
      {"form_a3_format3_rgb", GroupForm::A, 3, 2, 3, true, {4, 1, 2, 2}},
      {"form_a4_format5", GroupForm::A, 4, 0, 5, false, {4, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"form_b_format3", GroupForm::B, 0, 2, 3, false, {4, 2}},
      {"form_c", GroupForm::C, 0, 0, 0, false, {}},
  };
  for (const Group& g : kGroups) {
    SceneFileBuilder b;
    b.dword(320, g.filterCode);
    // Form C goes without lightmaps here (format 0) and takes 1; the rows with lightmaps take 2.
    b.dword(300, g.form == GroupForm::C ? 1 : 2);
    b.byte(326, g.packing == 2 ? 1 : 0);  // subdivided layers
    b.dword(260, g.packing == 4 ? 2 : 1);
    BuilderMesh big = sizedBox(12.0f, 1);
    big.faces[0].block = 9;
    big.faces[0].block2 = 8;
    big.name = "UNDERWATER room";
    b.firstGroup(g.form, g.packing, {sizedBox(2.0f, 0), big});
    if (g.lightmapFormat != 0) {
      // Texels have three bytes in format 5 or when the row asks for rgb, and four otherwise. The
      // same rgb flag goes to the builder, so data and declared layout agree.
      b.lightmaps(g.lightmapFormat, 8, lightmaps(8, g.cells, g.lightmapFormat == 5 || g.rgb ? 3 : 4), g.rgb);
    }
    b.secondGroup(g.form, g.packing, {sizedBox(2.0f, 0), big});
    out.push_back({g.name, b, 1});
  }
  {
    SceneFileBuilder b;
    // A first group that asks for lightmaps, followed by a lightmap section without records. The
    // load answers 0 but does not count as failed.
    b.dword(300, 2);
    b.firstGroup(GroupForm::C, 0, {sizedBox(1.0f, 0)});
    b.lightmaps(3, 16, {});
    b.secondGroup(GroupForm::C, 0, {sizedBox(1.0f, 0)});
    out.push_back({"no_lightmaps", b, 0});
  }
  return out;
}

TEST_F(SceneLoadTest, FuzzSeedsLoad) {
  // Without a Renderer, as plants' shared effects would outlast the test's device.
  w->renderer = nullptr;
  const char* dir = std::getenv("KRO_SCENE_SEED_DIR");
  for (const SceneSeed& s : sceneSeeds()) {
    const std::vector<uint8_t> bytes = s.file.file();
    EXPECT_LE(bytes.size(), 65536u) << s.name;
    EXPECT_EQ(load(s.file, kScenePlayerLoad), s.result) << s.name;
    EXPECT_FALSE(w->lastLoadFailed()) << s.name;
    // Without the variable nothing is written. With it, a seed that can't be saved fails the test,
    // so an incomplete corpus does not go unnoticed.
    if (dir != nullptr) {
      EXPECT_TRUE(s.file.save(std::string(dir) + "/" + s.name + ".kro")) << s.name;
    }
  }
}

}  // namespace
}  // namespace kro
