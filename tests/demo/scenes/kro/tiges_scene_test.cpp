// The tiges scene: its textures, one frame's draws, the fade closing from
// second 27 and the World emptied at second 30, pixels that move.
#include "demo/scene_player.h"
#include "demo/scenes/kro/tiges_scene.h"
#include "tests/demo/scenes/kro/kro_scene_fixture.h"

namespace kro {
namespace {

class TigesSceneTest : public KroSceneTest {
 protected:
  // The scene's set-up by hand, the fade half open, for frames run one by one.
  KroScenePlay setUpTiges(int32_t overlayFlags) {
    resetSceneSystem();
    EXPECT_TRUE(loadScene("data/tiges.kro"));
    const KroScenePlay play = prepareTigesFrames(overlayFlags, overlayFlags, 5, 500);
    fadeState.fadeLevel = 64.0f;
    return play;
  }
};

TEST_F(TigesSceneTest, SetUpMakesItsTwoSquarePictures) {
  const struct {
    int32_t id;
    int32_t size;  // 0: no texture
  } kTextures[] = {{kSceneBackgroundTexture, 256}, {kScenePhongTexture, 256}, {kCornerOverlayTexture, 0}};
  startSecondsAt(0);
  keyAfterFrames(VK_SPACE, 1);
  ASSERT_TRUE(runTigesScene("data/tiges.kro", 0, 0, 1300, 5, 0, 500));
  for (const auto& t : kTextures) {
    EXPECT_EQ(renderer.textureExists(t.id), t.size != 0) << t.id;
    if (t.size == 0) continue;
    EXPECT_EQ(renderer.textureWidth(t.id), t.size) << t.id;
    EXPECT_EQ(renderer.textureHeight(t.id), t.size) << t.id;
  }
}

TEST_F(TigesSceneTest, AFrameDrawsTheSceneTwiceItsGlowThenBarsAndFade) {
  const KroScenePlay play = setUpTiges(0);
  EXPECT_EQ(world.reflectionTexture, kScenePhongTexture);
  renderer.device->drawLog.clear();
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  const std::vector<Draw> draws = drawsOfLog({kFadeTexture, kSceneBackgroundTexture, kCornerOverlayTexture});
  ASSERT_FALSE(draws.empty());
  // The background over the back buffer, without depth, comes first.
  EXPECT_EQ(draws[0].texture, kSceneBackgroundTexture);
  EXPECT_FALSE(draws[0].depth);
  // Again for the second rendering, then five passes of it and the glow.
  const int32_t second = findDraw(draws, kSceneBackgroundTexture, 1);
  const int32_t firstPass = findDraw(draws, kSceneTexture);
  const int32_t glow = findDraw(draws, kGlowTexture);
  EXPECT_GT(second, 1);
  EXPECT_GT(firstPass, second);
  EXPECT_EQ(countDraws(draws, kSceneTexture), 5);
  EXPECT_EQ(glow, firstPass + 5);
  EXPECT_EQ(countDraws(draws, kGlowTexture), 1);
  expectLetterboxThenFade(draws);
  EXPECT_EQ(static_cast<size_t>(glow), draws.size() - 4);
}

TEST_F(TigesSceneTest, TheFadeClosesFromSecond27AndTheWorldIsEmptyAfterSecond30) {
  // Half a second a frame: two frames a second, dt 29.4 units each.
  setenv("KRO_CLOCK", "virtual:500", 1);
  testReadEnvironment();
  fadeState.fadeLevel = 128.0f;
  startSecondsAt(26);
  const int presentsBefore = renderer.device->presentCount;
  EXPECT_TRUE(runTigesScene("data/tiges.kro", 0, 0, 1300, 5, 0, 500));
  EXPECT_GE(renderer.device->presentCount - presentsBefore, 7);
  // Six frames of seconds 27 to 29 closing: 128 - 6 x 29.4; closing from
  // second 26 would give -107, from 28 +10.
  EXPECT_NEAR(fadeState.fadeLevel, 128.0f - 6.0f * 500.0f / 17.0f, 20.0f);
  EXPECT_EQ(fadeState.fadeSpeed, -1.0f);
  EXPECT_EQ(world.objectCount, 0);
  EXPECT_EQ(world.addedCount, 0);
}

TEST_F(TigesSceneTest, FramesShowTheSceneAndItMoves) {
  const KroScenePlay play = setUpTiges(0);
  fadeState.fadeLevel = 128.0f;
  // The first frame's camera stands at the origin: its playback step comes
  // after the drawing.
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  EXPECT_GE(distinctColours(), 64);
  std::vector<uint32_t> before;
  for (int32_t y = 60; y < 420; y += 4) before.push_back(pixel(320, y));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  int32_t changed = 0;
  for (int32_t y = 60, i = 0; y < 420; y += 4, ++i) changed += pixel(320, y) != before[static_cast<size_t>(i)];
  EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace kro
