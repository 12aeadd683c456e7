// Post-load processing of a scene on small worlds: the world object holding
// each added object, the partial stage of files without lightmaps (and its
// skinned objects), the complete stage with its progress, and the final
// switches.
#include <memory>
#include <string>
#include <vector>

#include "tests/formats/post_load/scene_post_load_fixture.h"
#include "world/draw/effect_slots.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

constexpr uint8_t kLightingLeftToCaller = 0;
constexpr uint8_t kLightingComplete = 1;

// Two boxes side by side (0..2 and 2..4 in x), as the holding tests use them.
TEST_F(ScenePostLoadTest, AddedObjectsTakeTheBoxThatHoldsThemElseTheNearestPosition) {
  struct Case {
    const char* what;
    Vec3 position;
    int32_t holder;
  };
  const Case kCases[] = {
      {"inside the second box", Vec3(3.0f, 1.0f, 1.0f), 1},
      {"on the shared face: in neither box, nearer the first POS on a tie", Vec3(2.0f, 1.0f, 1.0f), 0},
      {"above both, nearer the second POS", Vec3(3.5f, 9.0f, 1.0f), 1},
      {"10,000,000 or farther from every POS", Vec3(1e7f + 5.0f, 1.0f, 1.0f), -1},
  };
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  b.addBox(Vec3(2, 0, 0), Vec3(4, 2, 2), kKindRoom);
  giveLayerMeshes();
  for (const Case& c : kCases) addAdded(c.position);
  EXPECT_EQ(runScenePostLoad(*w, 0, kLightingLeftToCaller), kLightingLeftToCaller);
  for (int32_t i = 0; i < w->addedCount; ++i)
    EXPECT_EQ(w->addedObjects[i].mesh->worldIndex, kCases[i].holder) << kCases[i].what;
}

TEST_F(ScenePostLoadTest, WithoutWorldObjectsNoAddedObjectHasAHolder) {
  addAdded(Vec3(0, 0, 0));
  runScenePostLoad(*w, 0, kLightingLeftToCaller);
  EXPECT_EQ(w->addedObjects[0].mesh->worldIndex, -1);
  EXPECT_EQ(w->addedObjects[0].mesh->visible, 1u);
}

// The boxes the holding test reads come from POS and the vertices turned by
// ROT: a box turned 90 degrees about y is long in z.
TEST_F(ScenePostLoadTest, BoxesFollowTheObjectsRotation) {
  WorldBuilder b = build();
  const int32_t i = b.addBox(Vec3(-3, 0, -1), Vec3(3, 2, 1), kKindRoom);
  w->objects[i].mesh->ROT = Vec3(0.0f, 90.0f, 0.0f);
  giveLayerMeshes();
  addAdded(Vec3(0.0f, 1.0f, 2.5f));  // inside only once turned
  addAdded(Vec3(2.5f, 1.0f, 0.0f));  // inside only unturned
  b.addPoint(Vec3(2.5f, 1.0f, 0.0f), kKindRoom);
  runScenePostLoad(*w, 0, kLightingLeftToCaller);
  EXPECT_EQ(w->addedObjects[0].mesh->worldIndex, 0);
  EXPECT_EQ(w->addedObjects[1].mesh->worldIndex, 1);
}

// A file whose lightmap section held none: no links, no lighting, no
// containers, but the world bump slot, and every object enabled.
TEST_F(ScenePostLoadTest, WithoutLightmapsOnlyTheFirstStepsRun) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  b.addBox(Vec3(2, 0, 0), Vec3(4, 2, 2), kKindRoom);
  giveLayerMeshes();
  addAdded(Vec3(1, 1, 1));
  for (int32_t i = 0; i < 2; ++i) w->objects[i].mesh->reflectFlag = 1;
  w->lightingEnabled = 7;
  w->progressCallback = recordProgress;

  EXPECT_EQ(runScenePostLoad(*w, 0, kLightingLeftToCaller), kLightingLeftToCaller);
  EXPECT_EQ(w->objects[0].links.count, 0);
  EXPECT_EQ(w->lightingEnabled, 7);
  EXPECT_EQ(w->focusIndex, -1);
  EXPECT_NE(w->effectSlots[kSlotWorldBump], nullptr);
  EXPECT_EQ(filledSlots(), 1);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(w->objects[i].layerBuffer, nullptr);
    EXPECT_EQ(w->objects[i].mesh->visible, 1u);
    EXPECT_EQ(w->objects[i].mesh->reflectFlag, 0u);
  }
  EXPECT_EQ(w->addedObjects[0].mainBuffer, nullptr);
  EXPECT_EQ(w->addedObjects[0].mesh->visible, 1u);
  const std::vector<std::string> expected = {"KRO File Format : post...", "KRO File Format : bounds, links...",
                                             "KRO File Format : ligthing and shadows..."};
  ASSERT_EQ(progressMessages().size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(progressMessages()[k].text, expected[k]);
    EXPECT_FLOAT_EQ(progressMessages()[k].fraction, 0.8f);
  }
}

TEST_F(ScenePostLoadTest, AppendedFilesSwitchTheLightingOffAndBuildNothing) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  giveLayerMeshes();
  w->appendLoad = 1;
  w->lightingEnabled = 1;
  EXPECT_EQ(runScenePostLoad(*w, 0, kLightingComplete), kLightingComplete);
  EXPECT_EQ(w->lightingEnabled, 0);
  EXPECT_EQ(w->objects[0].layerBuffer, nullptr);
  EXPECT_EQ(filledSlots(), 1);
}

// A skeleton of the given bone ids: a root of id 0 and one child of the
// largest id.
Skeleton* skeletonOfIds(int32_t ids) {
  Skeleton* const s = new Skeleton();
  s->root = new Bone(nullptr, 0);
  s->ownBone(s->root);
  Bone* const child = new Bone(s->root, ids - 1);
  child->pivot = Vec3(0.0f, 2.0f, 0.0f);
  s->root->addChild(child);
  s->ownBone(child);
  return s;
}

// Skinned objects of a file without lightmaps are set up here: with at most
// 21 bone ids they get the skinning effect, with more a container without
// bones;
// older files bind only skeletons that ask for it.
TEST_F(ScenePostLoadTest, SkinnedObjectsOfFilesWithoutLightmapsGetTheirContainer) {
  struct Case {
    const char* what;
    uint32_t version;
    int32_t ids;
    uint32_t bindOnLoad;
    bool container;
    bool effect;
  };
  const Case kCases[] = {
      {"21 ids", 3, 21, 0, true, true},
      {"22 ids", 3, 22, 0, true, false},
      {"older file, bound on load", 2, 21, 1, true, true},
      {"older file, bound on load, 22 ids", 1, 22, 1, true, false},
      {"older file, not bound", 2, 21, 0, false, false},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    WorldBuilder b = build();
    b.addBox(Vec3(-1, 0, -1), Vec3(1, 2, 1), kKindOther);
    giveLayerMeshes();
    w->header.skeletonVersion = c.version;
    w->objects[0].skeleton = skeletonOfIds(c.ids);
    w->objects[0].skeleton->bindOnLoad = c.bindOnLoad;
    runScenePostLoad(*w, 0, kLightingLeftToCaller);
    VertexBufferContainer* const container = w->objects[0].layerBuffer;
    ASSERT_EQ(container != nullptr, c.container) << c.what;
    if (container == nullptr) continue;
    // Only the effect's container carries bone weights and indices.
    EXPECT_EQ(container->formatCode >= kSkinnedFormatOffset, c.effect) << c.what;
    EXPECT_EQ(container->effect != nullptr, c.effect) << c.what;
  }
}

// A complete load sends the lightmap progress before every max(1, n / 5)-th
// object.
TEST_F(ScenePostLoadTest, LightmapProgressComesForEveryFifthOfTheObjects) {
  struct Case {
    int32_t objects;
    std::vector<int32_t> announced;
  };
  const Case kCases[] = {
      {7, {0, 1, 2, 3, 4, 5, 6}},
      {12, {0, 2, 4, 6, 8, 10}},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    r->freeLightmapAtlas();
    progressMessages().clear();
    WorldBuilder b = build();
    for (int32_t k = 0; k < c.objects; ++k) {
      b.addBox(Vec3(2.0f * k, 0, 0), Vec3(2.0f * k + 2.0f, 2, 2), kKindRoom);
    }
    giveLayerMeshes();
    likeTheScenePlayer();
    w->progressCallback = recordProgress;
    EXPECT_EQ(runScenePostLoad(*w, 0, kLightingComplete), kLightingComplete);
    std::vector<float> fractions;
    for (const ProgressMessage& m : progressMessages()) {
      if (m.text == "KRO File Format : lightmaps...") fractions.push_back(m.fraction);
    }
    ASSERT_EQ(fractions.size(), c.announced.size()) << c.objects;
    for (size_t k = 0; k < fractions.size(); ++k) {
      EXPECT_FLOAT_EQ(fractions[k], 0.8f + 0.05f * c.announced[k] / c.objects) << c.objects;
    }
  }
}

// A complete load on the scene player's settings: lighting on, lightmaps of
// size 16, a bump map for every material in use, the slots, each
// object's layer containers and each added object's build, in that order of
// progress.
TEST_F(ScenePostLoadTest, CompleteLoadLightsBuildsAndEnablesEverything) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  b.addBox(Vec3(2, 0, 0), Vec3(4, 2, 2), kKindRoom);
  b.addMaterial(3, 0, 4, 4);
  b.setTexture(0, 3);
  giveLayerMeshes();
  addAdded(Vec3(1, 1, 1));
  likeTheScenePlayer();
  w->lightmapSize = 8;
  w->progressCallback = recordProgress;

  EXPECT_EQ(runScenePostLoad(*w, 0, kLightingComplete), kLightingComplete);
  EXPECT_EQ(w->lightingEnabled, 1);
  EXPECT_EQ(w->focusIndex, 0);
  EXPECT_EQ(w->lightmapSize, 16);
  EXPECT_GT(w->objects[0].links.count, 0);
  EXPECT_EQ(w->materialBumpMaps[3].used, 1u);
  EXPECT_EQ(w->materialBumpMaps[4].used, 0u);
  EXPECT_NE(w->effectSlots[kSlotLightDir], nullptr);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_NE(w->objects[i].layerBuffer, nullptr) << i;
    EXPECT_NE(w->objects[i].layerDraw, nullptr) << i;
    EXPECT_EQ(w->objects[i].overlayBuffer, nullptr) << i;
    EXPECT_EQ(w->objects[i].lightDirBuffer, nullptr) << i;
    EXPECT_EQ(w->objects[i].mesh->visible, 1u);
  }
  EXPECT_NE(w->addedObjects[0].mainBuffer, nullptr);
  std::vector<std::string> stages;
  for (const ProgressMessage& m : progressMessages()) {
    if (stages.empty() || stages.back() != m.text) stages.push_back(m.text);
  }
  const std::vector<std::string> expected = {"KRO File Format : post...",
                                             "KRO File Format : bounds, links...",
                                             "KRO File Format : ligthing and shadows...",
                                             "KRO File Format : lightmaps...",
                                             "KRO File Format : bump map void...",
                                             "KRO File Format : vertex buffer creations..."};
  EXPECT_EQ(stages, expected);
}

// Lightmaps computed at load pass over skinned objects: a second box with a
// skeleton adds no lightmap block.
TEST_F(ScenePostLoadTest, TheLightmapperPassesOverSkinnedObjects) {
  int32_t blocks[2] = {};
  for (int32_t boxes = 1; boxes <= 2; ++boxes) {
    emptyWorld(*w);
    r->freeLightmapAtlas();
    WorldBuilder b = build();
    for (int32_t k = 0; k < boxes; ++k) b.addBox(Vec3(2.0f * k, 0, 0), Vec3(2.0f * k + 2.0f, 2, 2), kKindRoom);
    giveLayerMeshes();
    likeTheScenePlayer();
    if (boxes == 2) w->objects[1].skeleton = skeletonOfIds(2);
    runScenePostLoad(*w, 0, kLightingComplete);
    blocks[boxes - 1] = r->lightmapBlocks.count;
  }
  EXPECT_GT(blocks[0], 0);
  EXPECT_EQ(blocks[1], blocks[0]);
}

// The file's own lightmaps (dword 304 set) are kept: no lightmap is computed.
TEST_F(ScenePostLoadTest, FilesWithLightmapsComputeNone) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  giveLayerMeshes();
  likeTheScenePlayer();
  w->header.lightmapFormat = 1;
  w->progressCallback = recordProgress;
  runScenePostLoad(*w, 0, kLightingComplete);
  for (const ProgressMessage& m : progressMessages()) EXPECT_NE(m.text, "KRO File Format : lightmaps...");
  EXPECT_EQ(r->lightmapBlocks.count, 0);
  EXPECT_NE(w->objects[0].layerBuffer, nullptr);
}

// A World without a Renderer (never reset by the scene system) cannot be lit
// or compiled: its load ends with the objects enabled and nothing built.
TEST_F(ScenePostLoadTest, AWorldWithoutARendererIsOnlyEnabled) {
  const std::unique_ptr<World> owned = std::make_unique<World>();
  World& bare = *owned;
  WorldBuilder b(bare);
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  bare.objects[0].renderMesh = bare.objects[0].mesh->clone();
  bare.objects[0].skeleton = skeletonOfIds(2);
  EXPECT_EQ(runScenePostLoad(bare, 0, kLightingComplete), kLightingComplete);
  EXPECT_EQ(runScenePostLoad(bare, 0, kLightingLeftToCaller), kLightingLeftToCaller);
  EXPECT_EQ(bare.objects[0].layerBuffer, nullptr);
  EXPECT_EQ(bare.objects[0].mesh->visible, 1u);
  EXPECT_EQ(bare.lightingEnabled, 0);
  emptyWorld(bare);
}

}  // namespace
}  // namespace kro
