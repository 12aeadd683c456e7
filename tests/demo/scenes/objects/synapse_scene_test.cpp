// The synapse scene on the headless device: its textures, the random tree
// and the order it draws from the C runtime's sequence, how children inherit
// their parent's frame, one frame's passes, its exits (the tree freed on each)
// and the mesh file it cannot do without.
#include "demo/scenes/objects/synapse_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "demo/scene_effect_texts.h"
#include "platform/crt/random.h"
#include "platform/d3dx9/effect.h"
#include "tests/demo/scenes/glow_scene_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kSynapseEndSecond = 169;

using SynapseSceneTest = GlowSceneTest;

bool runSynapse() { return runSynapseScene(700); }

int32_t countNodes(const SynapseNode* node, int32_t level) {
  if (node == nullptr) return 0;
  EXPECT_EQ(node->level, level);
  int32_t count = 1;
  for (const SynapseNode* child : node->children) {
    if (level == 2) {
      EXPECT_EQ(child, nullptr);
    }
    count += countNodes(child, level + 1);
  }
  return count;
}

TEST(SynapseTree, ThreeLevelsOf343NodesDrawnInTheRuntimesOrder) {
  srand(1);
  SynapseNode* root = buildSynapseNode(0, Vec3(0, 0, 0), 10.0f);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(countNodes(root, 0), 1 + 18 + 324);
  // Each node draws its z, y and x turns, then two angles for each of its
  // 18 children, level 2 included (their children come out null).
  const int next = rand();
  srand(1);
  const int z = rand() % 360, y = rand() % 360, x = rand() % 360;
  EXPECT_EQ(root->rotation.z, static_cast<float>(z));
  EXPECT_EQ(root->rotation.y, static_cast<float>(y));
  EXPECT_EQ(root->rotation.x, static_cast<float>(x));
  for (int call = 3; call < 343 * (3 + 2 * 18); ++call) rand();
  EXPECT_EQ(rand(), next);

  const SynapseNode* child = root->children[0];
  const SynapseNode* grandchild = child->children[17];
  EXPECT_FLOAT_EQ(child->size, 6.66f);
  EXPECT_NEAR(child->position.length(), 16.66, 1e-4);
  EXPECT_FLOAT_EQ(grandchild->size, 6.66f * 0.666f);
  EXPECT_NEAR(grandchild->position.length(), 6.66 * 1.666, 1e-4);
  for (const SynapseNode* n : {static_cast<const SynapseNode*>(root), child, grandchild}) {
    for (const float degrees : {n->rotation.x, n->rotation.y, n->rotation.z}) {
      EXPECT_EQ(degrees, std::floor(degrees));
      EXPECT_GE(degrees, 0.0f);
      EXPECT_LT(degrees, 360.0f);
    }
  }
  EXPECT_EQ(buildSynapseNode(3, Vec3(0, 0, 0), 1.0f), nullptr);
  freeSynapseNode(root);
  freeSynapseNode(nullptr);
}

TEST_F(SynapseSceneTest, SetUpMakesItsNineTextures) {
  int drawn = -1;
  EXPECT_TRUE(runUntilKey(runSynapse, kSynapseEndSecond, VK_SPACE, 0, 17, &drawn));
  EXPECT_EQ(drawn, 0) << "entered at its end second: no frame";
  for (int32_t id = 0; id <= 8; ++id) {
    ASSERT_TRUE(renderer.textureExists(id)) << id;
    EXPECT_EQ(renderer.textureWidth(id), 256) << id;
    EXPECT_EQ(renderer.textureHeight(id), 256) << id;
  }
}

TEST_F(SynapseSceneTest, ChildrenTakeTheirParentsTurnAndPlaceNotItsSize) {
  // A container with the scene's effect, which keeps the matrices last set.
  VertexBufferContainer container;
  container.bindRenderer(&renderer);
  container.makeDefaultCube();
  ASSERT_EQ(container.loadEffect(sceneEffectTexts[6]), nullptr);
  SynapseNode child{};
  child.size = 2.0f;
  child.position = Vec3(1, 0, 0);
  child.level = 1;
  SynapseNode root{};
  root.size = 10.0f;
  root.position = Vec3(0, 5, 0);
  root.rotation = Vec3(0, 90, 0);
  root.children[0] = &child;
  Matrix4 identity{};
  identity.setIdentity();
  ASSERT_TRUE(renderer.checkLostDevice());
  drawSynapseNode(&root, identity, &container, 8);
  renderer.endFrame();
  // The last copy drawn is the child's: scaled by its own size, at its place
  // turned by the root's 90 degrees and moved by the root's position.
  const float* world = container.effect->findParameter("WORLD")->values;
  const float* normal = container.effect->findParameter("WORLDN")->values;
  EXPECT_NEAR(std::sqrt(world[0] * world[0] + world[1] * world[1] + world[2] * world[2]), 2.0f, 1e-5f);
  EXPECT_NEAR(std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]), 1.0f, 1e-5f);
  const Vec3 place(world[12], world[13], world[14]);
  EXPECT_NEAR(place.y, 5.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(place.z), 1.0f, 1e-5f) << "turned a quarter about y";
  EXPECT_NEAR(place.x, 0.0f, 1e-5f);
  EXPECT_EQ(normal[12], world[12]);
  EXPECT_EQ(normal[14], world[14]);
  container.destroy();
}

TEST_F(SynapseSceneTest, OneFrameDrawsTheTreeTwiceOverGreyThenTheGlowBarsAndCurtains) {
  fadeState.fadeLevel = 0.0f;  // the fade just started: its overlay draws
  renderer.device->drawLog.clear();
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runSynapse, 100, VK_SPACE, 1, 17, &drawn));
  ASSERT_EQ(drawn, 1);
  const std::vector<DrawRun> runs = drawRuns([&](const DrawRecord& d) -> std::string {
    if (!d.effectPass.empty()) return "copy";
    return glowLabel(d);
  });
  const int32_t bb = kBackBufferTarget;
  const std::vector<DrawRun> expected = {
      {bb, "bars", 1},  // the grey background, on the fade texture
      {bb, "copy", 343},         {kSceneTarget, "copy", 343}, {kGlowTarget, "blur", 4},
      {bb, "glow", 1},           {bb, "bars", 3},  // two bars, then the fade
  };
  EXPECT_EQ(runs, expected) << describe(runs);
}

TEST_F(SynapseSceneTest, FramesShowTheTree) {
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runSynapse, 100, VK_SPACE, 2, 17, &drawn));
  EXPECT_EQ(drawn, 2);
  EXPECT_GE(coloursBetweenBars(), 64u);
}

TEST_F(SynapseSceneTest, EveryExitFreesTheTree) {
  expectExits(runSynapse, 1,
              {{"space", VK_SPACE, true, 1, 0}, {"escape", VK_ESCAPE, false, 1, 1}, {"quit", 0, false, 1, 0}});
  // A tree or container left behind is reported by the leak check at exit.
}

TEST_F(SynapseSceneTest, EndsAtSecond169AndRunsTwiceWithoutLeaks) {
  for (int run = 0; run < 2; ++run) {
    int drawn = 0;
    EXPECT_TRUE(runUntilTime(runSynapse, kSynapseEndSecond - 1, 500, &drawn));
    EXPECT_EQ(drawn, 2) << run;
  }
}

TEST_F(SynapseSceneTest, AMeshFileWithoutAMeshSkipsTheScene) {
  expectSkippedWithoutMesh(runSynapse, "synapse.3d", {'Q', 'R', 'V', '3', 9, 9, 9}, 8);
}

TEST_F(SynapseSceneTest, AMissingBumpPictureLeavesItsNormalMapEmpty) {
  replaceDataFile("synapse/bumpx2.png", nullptr);
  testing::internal::CaptureStderr();
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runSynapse, 100, VK_SPACE, 1, 17, &drawn));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: data/synapse/bumpx2.png: not found\n");
  EXPECT_EQ(drawn, 1);
  EXPECT_FALSE(renderer.textureExists(3));
  EXPECT_TRUE(renderer.textureExists(2));
}

}  // namespace
}  // namespace kro
