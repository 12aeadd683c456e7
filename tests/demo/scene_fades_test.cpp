// The fades, the letterbox and the radial blur on the show's Renderer,
// judged by the back-buffer pixels they leave over a cleared frame.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "render/colour_pack.h"
#include "tests/demo/show_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

class SceneFadesTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    startFrame();
  }
  void TearDown() override {
    if (renderer.device->inScene) renderer.endFrame();
    chosenWidth = 1024;
    chosenHeight = 768;
  }

  // A cleared back buffer inside a begun scene, with the fade texture made.
  static void startFrame() {
    newFrame();
    startFade(1, 1);
  }
  // The whole target white, as a quick fade at full strength leaves it.
  static void whiteScreen() {
    fadeState.fadeLevel = 0.0f;
    fadeState.fadeSpeed = 1.0f;
    drawFadeQuick(0.0f);
  }
  // The grey level of the centre pixel, 0..255.
  static int centreLevel() { return static_cast<int>(pixel(renderer.displayWidth / 2, 384) & 0xFF); }
  static void runFade(void (*fade)(float), int units) {
    for (int i = 0; i < units; ++i) fade(1.0f);
  }
};

TEST_F(SceneFadesTest, TheOpeningFadeClearsIn128UnitsAndStaysAtItsCap) {
  renderer.device->drawLog.clear();
  runFade(drawFade, 127);
  EXPECT_EQ(renderer.device->drawLog.size(), 127u);
  runFade(drawFade, 13);
  EXPECT_EQ(fadeState.fadeLevel, 128.0f);
  EXPECT_EQ(renderer.device->drawLog.size(), 127u) << "a = 0 draws nothing";
}

TEST_F(SceneFadesTest, TheClosingFadeThickensAndKeepsFallingBelowZero) {
  // White out over black: the pixel of the last frame shows the overlay's alpha.
  const struct {
    int units;
    int level;  // 0..255
  } cases[] = {{64, 128}, {128, 255}, {160, 255}};
  for (const auto& c : cases) {
    fadeState.fadeLevel = 128.0f;
    fadeState.fadeSpeed = -1.0f;
    runFade(drawFade, c.units - 1);
    newFrame();
    drawFade(1.0f);
    EXPECT_NEAR(centreLevel(), c.level, 2) << c.units;
    EXPECT_EQ(fadeState.fadeLevel, 128.0f - static_cast<float>(c.units));
  }
}

TEST_F(SceneFadesTest, TheQuickFadeIsFourTimesFaster) {
  const struct {
    void (*fade)(float);
    int units;
    int level;  // white in over black after the units
  } cases[] = {{drawFadeQuick, 16, 128}, {drawFade, 64, 128}, {drawFadeQuick, 8, 191}, {drawFade, 32, 191}};
  for (const auto& c : cases) {
    newFrame();
    fadeState.fadeLevel = 0.0f;
    fadeState.fadeSpeed = 1.0f;
    // Each frame draws over the last: only the last frame's overlay is judged.
    runFade(c.fade, c.units - 1);
    newFrame();
    c.fade(1.0f);
    EXPECT_NEAR(centreLevel(), c.level, 2) << c.units;
  }
}

TEST_F(SceneFadesTest, OverlayAndBarsShareTheirEdgeAtEachHeight) {
  const struct {
    int32_t width, height;
    int lastBarRow, firstPictureRow;  // 80 x height / 768: 50, 62.5, 80
  } cases[] = {{640, 480, 49, 50}, {800, 600, 61, 63}, {1024, 768, 79, 80}};
  for (const auto& c : cases) {
    chosenWidth = c.width;
    chosenHeight = c.height;
    ASSERT_TRUE(setUpShow());
    startFrame();
    drawFade(0.0f);
    const int32_t x = c.width / 3;
    const int32_t bottom = c.height - 1;
    EXPECT_EQ(pixel(x, c.lastBarRow), kBlack) << c.height;
    EXPECT_EQ(pixel(x, c.firstPictureRow), kWhite) << c.height;
    EXPECT_EQ(pixel(x, bottom - c.firstPictureRow), kWhite) << c.height;
    EXPECT_EQ(pixel(x, bottom - c.lastBarRow), kBlack) << c.height;

    whiteScreen();
    drawLetterbox();
    EXPECT_EQ(pixel(x, 0), kBlack) << c.height;
    EXPECT_EQ(pixel(x, c.lastBarRow), kBlack) << c.height;
    EXPECT_EQ(pixel(x, c.firstPictureRow), kWhite) << c.height;
    EXPECT_EQ(pixel(x, bottom - c.firstPictureRow), kWhite) << c.height;
    EXPECT_EQ(pixel(x, bottom - c.lastBarRow), kBlack) << c.height;
  }
}

TEST_F(SceneFadesTest, CurtainsCloseFromOppositeEdges) {
  const struct {
    void (*fade)(float);
    bool leftRises;
  } cases[] = {{drawFadeCurtains, true}, {drawFadeCurtainsMirrored, false}};
  for (const auto& c : cases) {
    whiteScreen();
    // Half closed: a = 0.5, each curtain covers 384 of the 768 rows.
    fadeState.fadeLevel = 64.0f;
    fadeState.fadeSpeed = -1.0f;
    c.fade(0.0f);
    const int32_t left = 100;
    const int32_t right = 900;
    const int32_t rising = c.leftRises ? left : right;
    const int32_t falling = c.leftRises ? right : left;
    EXPECT_EQ(pixel(rising, 383), kWhite);
    EXPECT_EQ(pixel(rising, 384), kBlack);
    EXPECT_EQ(pixel(rising, 767), kBlack);
    EXPECT_EQ(pixel(falling, 0), kBlack);
    EXPECT_EQ(pixel(falling, 383), kBlack);
    EXPECT_EQ(pixel(falling, 384), kWhite);
    // The halves meet at W / 2.
    EXPECT_EQ(pixel(511, c.leftRises ? 700 : 100), kBlack);
    EXPECT_EQ(pixel(512, c.leftRises ? 700 : 100), kWhite);
  }
}

TEST_F(SceneFadesTest, FadingInTheCurtainsDrawTheOverlay) {
  fadeState.fadeLevel = 0.0f;
  fadeState.fadeSpeed = 1.0f;
  drawFadeCurtains(0.0f);
  EXPECT_EQ(pixel(100, 79), kBlack);
  EXPECT_EQ(pixel(100, 80), kWhite);
  EXPECT_EQ(pixel(900, 687), kWhite);
  EXPECT_EQ(pixel(900, 688), kBlack);
}

TEST_F(SceneFadesTest, BlurPassesWeighLessAsTheySpread) {
  const float expected[6] = {0.105f, 0.0875f, 0.07f, 0.0525f, 0.035f, 0.0175f};
  for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(radialBlurWeight(i, 6, 0.35f), expected[i], 1e-6) << i;
}

TEST_F(SceneFadesTest, TheGlowAddsTheWeightedCopiesOfTarget39) {
  // Target 39 a uniform grey of 100: the four copies of each of the six
  // passes add 4 x 100 x c, summed into target 38, which is added onto the
  // black back buffer.
  // The vertex colours carry the weights in whole 1/255 steps.
  const struct {
    void (*blur)(int32_t, float);
    float brightness;
  } cases[] = {{drawRadialBlur, 0.35f}, {drawRadialBlurSoft, 0.1f}};
  for (const auto& c : cases) {
    float level = 0.0f;
    for (int32_t i = 0; i < 6; ++i) {
      level += 4.0f * 100.0f * static_cast<float>(packColourChannel(radialBlurWeight(i, 6, c.brightness))) / 255.0f;
    }
    newFrame();
    beginSceneFrame();
    renderer.setTexture(kFadeTexture);
    renderer.setState(kDepthState, kDepthOff);
    const float grey = 100.0f / 255.0f;
    renderer.drawQuadColor2D(0.0f, 0.0f, static_cast<float>(renderer.targetWidth()),
                             static_cast<float>(renderer.targetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, grey, grey, grey,
                             1.0f);
    c.blur(6, 0.0f);
    EXPECT_EQ(renderer.currentTarget, kBackBufferCode);
    EXPECT_NEAR(centreLevel(), level, 3) << c.brightness;
  }
}

}  // namespace
}  // namespace kro
