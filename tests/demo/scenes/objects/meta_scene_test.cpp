// The metaball scene on the generated tree: its textures, one frame's draws,
// its three clean-ups, the balls at time 0, the light of the liquid and the
// environment switch it leaves unlit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "demo/frame_states.h"
#include "demo/scenes/objects/meta_scene.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "geometry/metaball/metaball_field.h"
#include "render/render.h"
#include "tests/demo/scenes/object_scene_fixture.h"

namespace kro {
namespace {

class MetaSceneTest : public ObjectSceneTest {};

TEST_F(MetaSceneTest, SetUpMakesFiveSquareTexturesAndLeavesTheEnvironmentMapsUnlit) {
  keyAfterFrames(VK_SPACE, 0);
  EXPECT_TRUE(runMetaScene());
  const struct {
    int32_t id;
    int32_t size;
  } kMade[] = {{0, 256}, {1, 256}, {2, 256}, {3, 256}, {4, 32}};
  for (const auto& t : kMade) {
    ASSERT_TRUE(renderer.textureExists(t.id)) << t.id;
    EXPECT_EQ(renderer.textureWidth(t.id), t.size) << t.id;
    EXPECT_EQ(renderer.textureHeight(t.id), t.size) << t.id;
  }
  EXPECT_EQ(renderer.getSetting("K"), 0);
}

TEST_F(MetaSceneTest, EachFrameDrawsLiquidAndDomeInBothPassesThenBlurAndBars) {
  keyAfterFrames(VK_SPACE, 2);
  EXPECT_TRUE(runMetaScene());
  const std::vector<std::string> drawn =
      drawnTextures({{0, "enviro2 / 3"}, {1, "enviro2 cubed"}, {kSceneTexture, "target 39"},
                     {kGlowTexture, "target 38"}, {kFadeTexture, "fade"}});
  // Main pass: liquid and dome on texture 0; glow pass: the liquid on
  // texture 1, the dome on texture 0.
  const std::vector<std::string> oneFrame = {"enviro2 / 3", "enviro2 cubed", "enviro2 / 3", "target 39",
                                             "target 38",   "fade"};
  std::vector<std::string> expected = oneFrame;
  expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
  EXPECT_EQ(drawn, expected);
  // The dome: texture coordinates wrapping, the inside facing the camera,
  // the floor picture on stage 1.
  const std::deque<DrawRecord>& log = renderer.device->drawLog;
  ASSERT_GE(log.size(), 2u);
  const DrawRecord& dome = log[1];
  EXPECT_EQ(dome.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(dome.renderStates[D3DRS_WRAP0], static_cast<DWORD>(D3DWRAP_U | D3DWRAP_V));
  EXPECT_EQ(dome.textures[1], renderer.textures->entry(3)->texture->link.serial);
  EXPECT_EQ(log[0].textures[1], renderer.textures->entry(2)->texture->link.serial) << "the liquid's stage 1";
  EXPECT_GE(coloursBetweenBars(), 64u);
}

// Only the end at second 233 puts stages 0 and 1 back and clears the Escape
// key word; every exit frees the dome and the field.
TEST_F(MetaSceneTest, TheEndSpaceEscapeAndQuitEachCleanUpAsTheyShould) {
  struct Case {
    const char* name;
    void (*arrange)();
    bool result;
    int32_t escapeAfter;
    int stagesBack;  // -1: a frame was drawn, whose own start turns stage 1 off
  };
  const Case kCases[] = {
      {"Space", [] { keyAfterFrames(VK_SPACE, 0); }, true, 0, 0},
      {"Escape", [] { keyAfterFrames(VK_ESCAPE, 0); }, false, 1, 0},
      {"entered at second 233 with Escape held",
       [] {
         secondsElapsed.store(233);
         inputState.keyDown[VK_ESCAPE] = 1;
       },
       true, 0, 1},
      {"quit", [] { quitNow(); }, false, 0, -1},
  };
  const int32_t containers = registeredContainers();
  for (const Case& c : kCases) {
    inputState = InputState{};
    lastMessage = MSG{};
    secondsElapsed.store(0);
    // Stage 1 adding, as a dome draw leaves it, to see whether the end puts it back.
    renderer.setState(kStage1State, kStage1Add);
    c.arrange();
    EXPECT_EQ(runMetaScene(), c.result) << c.name;
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE], c.escapeAfter) << c.name;
    const DWORD stage1 = renderer.device->state.stageStates[1][D3DTSS_COLOROP];
    if (c.stagesBack >= 0) {
      EXPECT_EQ(stage1 == static_cast<DWORD>(D3DTOP_DISABLE), c.stagesBack == 1) << c.name;
    }
    EXPECT_EQ(registeredContainers(), containers) << c.name;
  }
}

TEST_F(MetaSceneTest, WithAShortEnvironmentPictureTexturesZeroAndOneStayEmpty) {
  // A PNG signature and nothing after it.
  const std::string truncated("\x89PNG\r\n\x1a\n", 8);
  treeWithout("enviro2.png", &truncated);
  keyAfterFrames(VK_SPACE, 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(runMetaScene());
  const std::string notices = testing::internal::GetCapturedStderr();
  // Told once, though both textures come from it.
  EXPECT_EQ(notices, "orvimanta: data/enviro2.png: cannot be decoded\n");
  EXPECT_FALSE(renderer.textureExists(0));
  EXPECT_FALSE(renderer.textureExists(1));
  EXPECT_TRUE(renderer.textureExists(2));
}

TEST(MetaBalls, AtTimeZeroTheFortyBallsLieOnOneEllipseInThePlaneXEqualsY) {
  auto field = std::make_unique<MetaballField>();
  placeMetaballs(*field, 0.0f);
  ASSERT_EQ(field->ballCount, kMetaBallCount);
  for (int32_t i = 0; i < kMetaBallCount; ++i) {
    const float a = static_cast<float>(i) * 0.19634955f;
    const MetaballBall& b = field->balls[i];
    EXPECT_NEAR(b.x, 1.74f * std::sin(a), 1e-5f) << i;
    EXPECT_NEAR(b.y, 1.74f * std::sin(a), 1e-5f) << i;
    EXPECT_NEAR(b.z, 1.74f * std::cos(a), 1e-5f) << i;
    EXPECT_EQ(b.strength, 0.3f);
    // One and a quarter turns: the last eight lie on the first eight.
    if (i >= 32) {
      EXPECT_NEAR(b.x, field->balls[i - 32].x, 1e-5f) << i;
      EXPECT_NEAR(b.z, field->balls[i - 32].z, 1e-5f) << i;
    }
  }
  EXPECT_EQ(field->isoLevel, 3.7500002f);
  EXPECT_GT(field->isoLevel, 3.75f);
  EXPECT_EQ(field->cellSize, 0.3f);
  EXPECT_GT(field->outputTriangleCount, 0);
  field->releaseGeometry();
}

TEST(MetaBalls, TheLiquidsLightSitsBelowAndBehindAtDistanceFive) {
  const Vec3 light = metaLightReference();
  EXPECT_NEAR(light.x, -4.04e-7f, 1e-8f);
  EXPECT_FLOAT_EQ(light.y, -1.9134172f);
  EXPECT_FLOAT_EQ(light.z, -4.6193976f);
}

}  // namespace
}  // namespace kro
