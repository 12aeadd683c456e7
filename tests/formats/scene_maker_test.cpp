// The scene maker: each named scene saved in each form, loaded back (atlas
// size 4, the software device) into the World its description made, and
// written twice to the same bytes; descriptions that do not fit the World
// refused.
//
// A scene without layer meshes is written without layers, so the load lights
// it and makes layers and lightmaps of its own: the dump leaves those out. A
// scene with layer meshes (not lit) comes back with its own, and its lightmaps.
#include <algorithm>
#include <string>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/formats/scene_dump.h"
#include "tests/formats/scene_write/scene_save_fixture.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "world/link_record.h"
#include "world/world.h"

namespace kro {
namespace {

std::vector<const NamedScene*> allScenes() {
  int32_t count = 0;
  const NamedScene* const table = namedScenes(count);
  std::vector<const NamedScene*> scenes;
  for (int32_t i = 0; i < count; ++i) scenes.push_back(&table[i]);
  return scenes;
}

std::string sceneTestName(const ::testing::TestParamInfo<const NamedScene*>& info) { return info.param->name; }

// The forms the program offers.
struct MakerForm {
  const char* name;
  SceneChoices choices;
};

const MakerForm kForms[] = {
    {"plain", {0, false}},
    {"pack", {SAVE_PACK, false}},
    {"pack32", {SAVE_PACK32, false}},
    {"direct", {SAVE_DIRECT, false}},
    {"j2k", {0, true}},
    {"lit", {0, false, true}},
};

bool describesLayers(const SceneDescription& d) {
  return std::any_of(d.objects.begin(), d.objects.end(), [](const ObjectDescription& o) { return o.layer; });
}

// What a form carries: quantised forms keep 63 name characters, the direct
// form no face marks nor the added objects' second texture ids.
DumpParts madeSceneParts(const SceneDescription& d, const SceneChoices& c) {
  DumpParts p;
  p.layers = describesLayers(d) && !c.lit;
  p.lightmaps = p.layers;
  if ((c.flags & (SAVE_PACK | SAVE_PACK32)) != 0) p.nameChars = 63;
  const bool direct = (c.flags & SAVE_DIRECT) != 0 && (c.flags & (SAVE_PACK | SAVE_PACK32)) == 0;
  p.marks = !direct;
  p.secondTextures = !direct;
  return p;
}

// A material kept only as pixels sends every picture through JPEG 2000; one
// given as JPEG 2000 goes through it alone.
bool picturesGoAsJpeg2000(const SceneDescription& d, const SceneChoices& c) {
  if (c.j2k) return true;
  for (const MaterialDescription& m : d.materials) {
    if (m.pixelsOnly || m.jpeg2000) return true;
  }
  return false;
}

class MadeSceneLoad : public SceneSaveTest, public ::testing::WithParamInterface<const NamedScene*> {};

TEST_P(MadeSceneLoad, LoadsIntoTheWorldItsDescriptionMade) {
  const NamedScene& scene = *GetParam();
  for (const MakerForm& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(fillWorld(*w, scene.describe(), animation));
    const std::string path = pathOf(std::string("maker_") + scene.name + ".kro");
    // The lit route leaves its first load in the World: the dump compares the
    // lit file with it.
    ASSERT_TRUE(form.choices.lit ? saveLitWorld(*w, form.choices, path.c_str())
                                 : saveMadeWorld(*w, form.choices, path.c_str()));
    // The save gives every material a bump map: the dump is taken after it.
    const SceneDump before = dumpScene(*w, madeSceneParts(scene.describe(), form.choices));
    ASSERT_FALSE(before.values.empty());
    w->freeAll();
    ASSERT_NE(loadScene(*w, path.c_str(), kLoadAtlasSize4), 0);
    ASSERT_FALSE(w->lastLoadFailed());
    EXPECT_GT(w->objectCount, 0);
    DumpTolerance t;
    // One quantum of the widest box of the made scenes (under 60 units).
    if ((form.choices.flags & (SAVE_PACK | SAVE_PACK32)) != 0) t.position = 60.0 * 1.01 / 65535.0;
    if (picturesGoAsJpeg2000(scene.describe(), form.choices)) t.minPsnr = 35.0;
    expectSameScene(before, dumpScene(*w, madeSceneParts(scene.describe(), form.choices)), t);
    std::remove(path.c_str());
    w->freeAll();
    w->animBlock = nullptr;
    releaseMadeAnimation(animation);
  }
}

INSTANTIATE_TEST_SUITE_P(NamedScenes, MadeSceneLoad, ::testing::ValuesIn(allScenes()), sceneTestName);

bool linked(const World& w, int32_t from, int32_t to) {
  const LinkRecord& record = w.objects[from].links;
  return std::find(record.neighbours, record.neighbours + record.count, to) != record.neighbours + record.count;
}

// The rooms stand in a row, each touching the next: the load links
// neighbours and nothing further.
TEST_F(SceneSaveTest, MadeRoomsAreLinkedInARow) {
  ASSERT_TRUE(fillWorld(*w, describeRoomsScene(), animation));
  const std::string path = pathOf("maker_rooms_links.kro");
  ASSERT_TRUE(saveMadeWorld(*w, SceneChoices{}, path.c_str()));
  w->freeAll();
  ASSERT_NE(loadScene(*w, path.c_str(), kLoadAtlasSize4), 0);
  ASSERT_EQ(w->objectCount, 3);
  EXPECT_TRUE(linked(*w, 0, 1));
  EXPECT_TRUE(linked(*w, 1, 0));
  EXPECT_TRUE(linked(*w, 1, 2));
  EXPECT_TRUE(linked(*w, 2, 1));
  EXPECT_FALSE(linked(*w, 0, 2));
  std::remove(path.c_str());
}

// The program's route, once per form: the same description and choices give
// the same bytes.
// The fixture's file helpers, for a test that makes its own device.
struct SceneFiles : SceneSaveTest {
  using SceneSaveTest::fileBytes;
  using SceneSaveTest::pathOf;
};

class MadeSceneBytes : public ::testing::TestWithParam<const NamedScene*> {};

TEST_P(MadeSceneBytes, WrittenTwiceGivesTheSameBytes) {
  const NamedScene& scene = *GetParam();
  for (const MakerForm& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::string first = SceneFiles::pathOf(std::string("maker_a_") + scene.name + ".kro");
    const std::string second = SceneFiles::pathOf(std::string("maker_b_") + scene.name + ".kro");
    ASSERT_TRUE(writeSceneFile(scene.describe(), form.choices, first.c_str()));
    ASSERT_TRUE(writeSceneFile(scene.describe(), form.choices, second.c_str()));
    const std::vector<uint8_t> a = SceneFiles::fileBytes(first);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == SceneFiles::fileBytes(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(NamedScenes, MadeSceneBytes, ::testing::ValuesIn(allScenes()), sceneTestName);

// The lit route: the file carries the layers and lightmaps its own load
// computed, and loads as a lit scene; the stages leave no file behind.
TEST_F(SceneSaveTest, LitSceneCarriesLightmaps) {
  const std::string path = pathOf("maker_lit.kro");
  SceneChoices c;
  c.lit = true;
  ASSERT_TRUE(writeSceneFile(describeRoomsScene(), c, path.c_str()));
  EXPECT_FALSE(fileExists(path + ".unlit"));
  EXPECT_FALSE(fileExists(path + ".lit"));
  ASSERT_EQ(loadScene(*w, path.c_str(), kScenePlayerLoad), 1);
  EXPECT_NE(w->header.lightmapFormat, 0u);
  EXPECT_NE(w->header.firstGroup, 0u);
  ASSERT_EQ(w->objectCount, 3);
  for (int32_t i = 0; i < w->objectCount; ++i) EXPECT_NE(w->objects[i].renderMesh, nullptr);
  // The seeded bump map came through both saves.
  EXPECT_EQ(w->materialBumpMaps[0].width, 32);
  std::remove(path.c_str());
}

SkinDescription oneBoneSkin(int32_t object, bool skeleton) {
  SkinDescription s;
  s.object = object;
  s.skeleton = skeleton;
  s.bones.push_back(BoneDescription{});
  s.weights.push_back(VertexWeights{{0, 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}});
  return s;
}

// Descriptions the World cannot hold are refused, not cut short.
TEST_F(SceneSaveTest, MakerRefusesDescriptionsThatDoNotFit) {
  struct Case {
    const char* name;
    void (*spoil)(SceneDescription&);
  };
  const Case cases[] = {
      {"object name of 128 characters", [](SceneDescription& d) { d.objects[0].name.assign(128, 'n'); }},
      {"object without materials", [](SceneDescription& d) { d.objects[0].textures.clear(); }},
      {"scene text of 4,096 characters", [](SceneDescription& d) { d.sceneText.assign(kSceneTextBytes, 't'); }},
      {"script of 131,072 characters", [](SceneDescription& d) { d.scriptText.assign(kScriptTextBytes, 's'); }},
      {"picture of no width", [](SceneDescription& d) { d.materials[0].width = 0; }},
      {"129 materials", [](SceneDescription& d) { d.materials.resize(kMaxMaterials + 1, d.materials[0]); }},
      {"2,049 camera keys", [](SceneDescription& d) { d.cameraPath.resize(kAnimationSlots + 1, d.cameraPath[0]); }},
      {"tag in a fifth slot", [](SceneDescription& d) { d.added[0].tags.push_back(TagDescription{4, {}}); }},
      {"two tags in one slot",
       [](SceneDescription& d) { d.added[0].tags.push_back(TagDescription{d.added[0].tags[0].slot, {}}); }},
      {"513 morph keys", [](SceneDescription& d) { d.objects[0].morph.keys = kMaxMorphKeys + 1; }},
      {"2,049 plants", [](SceneDescription& d) { d.plants.resize(kMaxWorldObjects + 1, d.plants[0]); }},
      {"skin on no object", [](SceneDescription& d) { d.skins.push_back(oneBoneSkin(3, true)); }},
      {"two skins on one object",
       [](SceneDescription& d) {
         d.skins.push_back(oneBoneSkin(0, true));
         d.skins.push_back(oneBoneSkin(0, false));
       }},
      {"skeleton with two roots",
       [](SceneDescription& d) {
         d.skins.push_back(oneBoneSkin(0, true));
         d.skins[0].bones.push_back(BoneDescription{});
       }},
      {"parent after its bone",
       [](SceneDescription& d) {
         d.skins.push_back(oneBoneSkin(0, false));
         d.skins[0].bones[0].parent = 1;
         d.skins[0].bones.push_back(BoneDescription{});
       }},
      {"33 bone-set bones",
       [](SceneDescription& d) {
         d.skins.push_back(oneBoneSkin(0, false));
         d.skins[0].bones.resize(kMaxBonesPerObject + 1);
       }},
      {"weight of a bone past the list",
       [](SceneDescription& d) {
         d.skins.push_back(oneBoneSkin(0, true));
         d.skins[0].weights[0].bones[3] = 1;
       }},
      {"skin without weights",
       [](SceneDescription& d) {
         d.skins.push_back(oneBoneSkin(0, true));
         d.skins[0].weights.clear();
       }},
      {"layer mesh without lightmap blocks", [](SceneDescription& d) { d.objects[1].layer = true; }},
      {"lightmap block of 3 cells",
       [](SceneDescription& d) {
         d.objects[1].layer = true;
         d.lightmaps.blockCells = {2, 3};
       }},
      {"lightmap of 12 texels",
       [](SceneDescription& d) {
         d.objects[1].layer = true;
         d.lightmaps.size = 12;
         d.lightmaps.blockCells = {2};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneDescription d = describeRoomsScene();
    c.spoil(d);
    EXPECT_FALSE(fillWorld(*w, d, animation));
    EXPECT_EQ(animation, nullptr);
    w->freeAll();
  }
}

}  // namespace
}  // namespace kro
