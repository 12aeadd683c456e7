// The stars scene: the key time moving on while the device is lost (and not
// in the other two KRO scenes), its overlay pictures, every texture freed
// when its time is up, the intro picture, one frame's draws.
#include "demo/scene_player.h"
#include "demo/scenes/kro/bouquet_scene.h"
#include "demo/scenes/kro/stars_scene.h"
#include "demo/scenes/kro/tiges_scene.h"
#include "script/builtins/scene_state.h"
#include "tests/demo/scenes/kro/kro_scene_fixture.h"

namespace kro {
namespace {

constexpr int32_t kSlideTile = 450;

class StarsSceneTest : public KroSceneTest {
 protected:
  // A KRO scene's set-up by hand, for frames run one by one.
  static KroScenePlay setUpByHand(const char* scene, int32_t overlayFlags) {
    releaseKroScene();
    resetSceneSystem();
    EXPECT_TRUE(loadScene((std::string("data/") + scene + ".kro").c_str()));
    fadeState.fadeLevel = 64.0f;
    const std::string name = scene;
    if (name == "tiges") return prepareTigesFrames(overlayFlags, overlayFlags, 5, 500);
    if (name == "bouquet") return prepareBouquetFrames(overlayFlags, overlayFlags);
    const char* const picture = overlayFlags != 0 ? "data/star.png" : nullptr;
    return prepareStarsFrames(picture, picture, 6, 500);
  }
};

TEST_F(StarsSceneTest, OnlyStarsMovesItsKeyTimeWhileTheDeviceIsLost) {
  const struct {
    const char* scene;
    float keysPerLostFrame;  // SPEED x the last frame time (100 ms = 100 / 17 units) / 1000
  } kCases[] = {{"stars", 17.0f * (100.0f / 17.0f) * 0.001f}, {"tiges", 0.0f}, {"bouquet", 0.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scene);
    const KroScenePlay play = setUpByHand(c.scene, 0);
    ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
    ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
    const float before = keyTime;
    d3d9LoseDevices();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(runKroSceneFrame(play), KroFrame::kNotDrawn);
    EXPECT_NEAR(keyTime - before, 3.0f * c.keysPerLostFrame, 1e-4f);
    d3d9MakeDevicesResettable();
    EXPECT_EQ(runKroSceneFrame(play), KroFrame::kNotDrawn) << "the frame of the reset";
    EXPECT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
    releaseKroScene();
  }
}

TEST_F(StarsSceneTest, TheFirstFrameMovesNothing) {
  const KroScenePlay play = setUpByHand("stars", 0);
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  EXPECT_EQ(keyTime, 0.0f);
}

TEST_F(StarsSceneTest, TheSecondOverlayPictureReplacesTheFirst) {
  startSecondsAt(0);
  keyAfterFrames(VK_SPACE, 1);
  ASSERT_TRUE(runStarsScene("data/stars.kro", "data/sndfront2.png", "data/star.png", 600, 6, nullptr, 500));
  ASSERT_TRUE(renderer.textureExists(kCornerOverlayTexture));
  EXPECT_EQ(renderer.textureWidth(kCornerOverlayTexture), 64);
  EXPECT_EQ(renderer.textureHeight(kCornerOverlayTexture), 64);
}

// Flags 0 draw no overlay; tiges and bouquet draw theirs with texture 2045
// although they never make it.
TEST_F(StarsSceneTest, OverlayFlagsAddTwoQuadsWithTexture2045) {
  const struct {
    const char* scene;
    int32_t boundTexture;  // what the overlay quads bind
  } kCases[] = {{"tiges", -100}, {"bouquet", -100}, {"stars", kCornerOverlayTexture}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scene);
    size_t plain = 0;
    for (int32_t flags : {0, 1}) {
      const KroScenePlay play = setUpByHand(c.scene, flags);
      renderer.device->drawLog.clear();
      ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
      const std::vector<Draw> draws = drawsOfLog({kFadeTexture, kCornerOverlayTexture});
      if (flags == 0) {
        plain = draws.size();
        expectLetterboxThenFade(draws);
        continue;
      }
      ASSERT_EQ(draws.size(), plain + 2);
      // Bars, the two overlays blended, the fade.
      const Draw* const end = draws.data() + draws.size();
      EXPECT_EQ(end[-5].texture, kFadeTexture);
      EXPECT_EQ(end[-4].texture, kFadeTexture);
      for (const Draw* d : {end - 3, end - 2}) {
        EXPECT_EQ(d->texture, c.boundTexture);
        EXPECT_TRUE(d->blend);
        EXPECT_FALSE(d->depth);
      }
      EXPECT_EQ(end[-1].texture, kFadeTexture);
    }
    releaseKroScene();
  }
}

TEST_F(StarsSceneTest, AtItsEndSecondEveryTextureGoesOnSpaceTheyStay) {
  const struct {
    bool byTime;
    bool texturesLeft;
  } kCases[] = {{true, false}, {false, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.byTime ? "time" : "space");
    TearDown();
    SetUp();
    startSecondsAt(c.byTime ? 192 : 0);
    if (!c.byTime) keyAfterFrames(VK_SPACE, 2);
    ASSERT_TRUE(runStarsScene("data/stars.kro", nullptr, nullptr, 600, 6, nullptr, 500));
    for (int32_t id : {kWhiteTexture, kFadeTexture}) EXPECT_EQ(renderer.textureExists(id), c.texturesLeft) << id;
  }
}

TEST_F(StarsSceneTest, AnIntroPictureIsShownAroundTheLoadAndReleased) {
  const struct {
    const char* name;
    int key;
    int afterFrames;
    bool result;
    int minFrames;
  } kCases[] = {
      // Escape while the picture fades in: nothing was loaded.
      {"escape in the intro", VK_ESCAPE, 10, false, 9},
      // The slide's 200 frames (their sleeps move the clock too), then scene
      // frames until Space.
      {"space after the intro", VK_SPACE, 230, true, 201},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    startSecondsAt(0);
    keyAfterFrames(c.key, c.afterFrames);
    const int presentsBefore = renderer.device->presentCount;
    EXPECT_EQ(runStarsScene("data/stars.kro", nullptr, nullptr, 600, 6, "data/code", 500), c.result);
    EXPECT_GE(renderer.device->presentCount - presentsBefore, c.minFrames);
    EXPECT_FALSE(renderer.textureExists(kSlideTile));
    EXPECT_EQ(world.objectCount, 0);
  }
}

TEST_F(StarsSceneTest, AFrameDrawsTheReflectiveSceneItsGlowThenBarsAndFade) {
  const KroScenePlay play = setUpByHand("stars", 0);
  renderer.device->drawLog.clear();
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  const std::vector<Draw> draws = drawsOfLog({kFadeTexture, kWhiteTexture});
  ASSERT_FALSE(draws.empty());
  // The white texture as a black background, first on the back buffer, then
  // for the second rendering; six passes of it and the glow.
  EXPECT_EQ(draws[0].texture, kWhiteTexture);
  EXPECT_FALSE(draws[0].depth);
  const int32_t second = findDraw(draws, kWhiteTexture, 1);
  const int32_t firstPass = findDraw(draws, kSceneTexture);
  EXPECT_GT(second, 1);
  EXPECT_GT(firstPass, second);
  EXPECT_EQ(countDraws(draws, kSceneTexture), 6);
  EXPECT_EQ(findDraw(draws, kGlowTexture), firstPass + 6);
  EXPECT_EQ(static_cast<size_t>(firstPass + 6), draws.size() - 4);
  expectLetterboxThenFade(draws);
  EXPECT_GE(distinctColours(), 64);
}

}  // namespace
}  // namespace kro
