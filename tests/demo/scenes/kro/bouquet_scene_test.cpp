// The bouquet scene: its flower pictures with their normal maps (the
// 128 x 64 one at that size, none for material 6), a missing picture leaving
// its ids empty, the heights of makeBumpTexture, one frame's draws and its
// light grey picture.
#include <map>

#include "demo/scene_player.h"
#include "demo/scenes/bump_texture.h"
#include "demo/scenes/kro/bouquet_scene.h"
#include "tests/demo/scenes/kro/kro_scene_fixture.h"

namespace kro {
namespace {

// Tests either run the whole scene with runBouquet or go by hand through resetSceneSystem,
// loadScene and prepareBouquetFrames, in that order, to look at the state in between or at single
// frames.
class BouquetSceneTest : public KroSceneTest {
 protected:
  // True when the scene ends by time or Space, false after Escape or the quit message.
  static bool runBouquet() { return runBouquetScene("data/bouquet.kro", 0, 0, 600, 6, 0, 500); }
};

TEST_F(BouquetSceneTest, SetUpMakesTheFlowerPicturesAndTheirNormalMaps) {
  // A normal map sits 128 ids above its picture: 3 goes with 131, 7 with 135.
  const struct {
    int32_t id;
    int32_t width;
    int32_t height;
  } kTextures[] = {
      {0, 128, 128},   {1, 128, 128},   {2, 128, 128},   {3, 128, 128},   {4, 128, 128},   {5, 128, 128},
      {7, 128, 64},    {8, 128, 128},   {128, 128, 128}, {129, 128, 128}, {130, 128, 128}, {131, 128, 128},
      {132, 128, 128}, {133, 128, 128}, {135, 128, 64},  {136, 128, 128}, {10, 256, 256},  {1501, 256, 256},
      {1666, 256, 256},
      // Material 6 keeps the scene file's picture and bump map.
      {6, 64, 64},     {134, 16, 16},
  };
  resetSceneSystem();
  ASSERT_TRUE(loadScene("data/bouquet.kro"));
  // Comes after loadScene because it replaces pictures the scene file has already put under these
  // ids.
  prepareBouquetFrames(0, 0);
  for (const auto& t : kTextures) {
    ASSERT_TRUE(renderer.textureExists(t.id)) << t.id;
    EXPECT_EQ(renderer.textureWidth(t.id), t.width) << t.id;
    EXPECT_EQ(renderer.textureHeight(t.id), t.height) << t.id;
  }
}

TEST_F(BouquetSceneTest, AMissingFlowerPictureIsToldOnceAndTheSceneRuns) {
  linkTreeWithout("bouquet/tex3.png");
  startSecondsAt(0);
  // The key goes down 3 x 100 - 50 = 250 ms from now, between two frames, so exactly three frames
  // are presented.
  keyAfterFrames(VK_SPACE, 3);
  const int presentsBefore = renderer.device->presentCount;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(runBouquet());
  // The whole output is compared, so a second notice, for the normal map say, would fail too. The
  // notice names the picture without its extension.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: data/bouquet/tex3: not found\n");
  EXPECT_EQ(renderer.device->presentCount - presentsBefore, 3);
  // The World's textures went with it; the scene's own stay.
  for (int32_t id : {3, 131, 2, 132}) EXPECT_FALSE(renderer.textureExists(id)) << id;
  for (int32_t id : {10, 1501, 1666}) EXPECT_TRUE(renderer.textureExists(id)) << id;
}

TEST_F(BouquetSceneTest, AMissingFlowerPictureFreesTheIdsTheSceneFileFilled) {
  linkTreeWithout("bouquet/tex3.png");
  resetSceneSystem();
  ASSERT_TRUE(loadScene("data/bouquet.kro"));
  // Shows that the scene file alone fills id 3; otherwise its absence below would prove nothing
  // about prepareBouquetFrames.
  ASSERT_TRUE(renderer.textureExists(3));
  testing::internal::CaptureStderr();
  prepareBouquetFrames(0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: data/bouquet/tex3: not found\n");
  EXPECT_FALSE(renderer.textureExists(3));
  EXPECT_FALSE(renderer.textureExists(131));
  // The neighbouring pair is still made: a missing picture costs only its own two ids.
  EXPECT_EQ(renderer.textureWidth(2), 128);
  EXPECT_EQ(renderer.textureWidth(132), 128);
}

TEST_F(BouquetSceneTest, BumpHeightsAreTheSquaredLuminance) {
  const struct {
    uint8_t r, g, b;
    // L = 0.3 r + 0.6 g + 0.1 b, then L x L / 255, with the fraction dropped both times; rounding
    // would make the last row 23.
    uint8_t height;
  } kTexels[] = {
      {255, 255, 255, 255}, {0, 0, 0, 0},
      // L = trunc(30 + 120 + 5) = 155, 155 x 155 / 255 = 94.2
      {100, 200, 50, 94},
      // L = 3: 9 / 255
      {10, 0, 0, 0},
      // Alpha is not looked at; L = trunc(76.5) = 76, 5776 / 255 = 22.6
      {255, 0, 0, 22},
  };
  for (const auto& t : kTexels) {
    const uint8_t texel[4] = {t.r, t.g, t.b, 7};
    EXPECT_EQ(bumpHeight(texel), t.height) << int(t.r) << "," << int(t.g) << "," << int(t.b);
  }
  // Heights 0 and 255 side by side: the normal map tilts between them.
  std::vector<uint8_t> pixels(8 * 4 * 4, 0);
  // A row is four texels of 4 bytes, so each step of 16 whitens the right two columns and leaves
  // the left two black.
  for (size_t i = 0; i < pixels.size(); i += 16) {
    pixels[i + 8] = pixels[i + 9] = pixels[i + 10] = 255;
    pixels[i + 12] = pixels[i + 13] = pixels[i + 14] = 255;
  }
  // 4 wide and 8 high, so swapped sides would show in the size checks.
  const Image picture{pixels.data(), 4, 8, 0, 0};
  makeBumpTexture(picture, 300);
  ASSERT_TRUE(renderer.textureExists(300));
  EXPECT_EQ(renderer.textureWidth(300), 4);
  EXPECT_EQ(renderer.textureHeight(300), 8);
}

TEST_F(BouquetSceneTest, AFrameDrawsGreyTheSceneTwiceASoftGlowThenBarsAndFade) {
  resetSceneSystem();
  ASSERT_TRUE(loadScene("data/bouquet.kro"));
  const KroScenePlay play = prepareBouquetFrames(0, 0);
  fadeState.fadeLevel = 64.0f;
  // The first frame's camera stands at the origin: its playback step comes
  // after the drawing.
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  // Drops the first frame's draws, so the counts below belong to the second frame alone.
  renderer.device->drawLog.clear();
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  // Only these two ids are looked up; the scene and glow targets are recognised without being
  // listed, and other textures come out as -100.
  const std::vector<Draw> draws = drawsOfLog({kFadeTexture, kWhiteTextureB});
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].texture, kWhiteTextureB);
  EXPECT_FALSE(draws[0].blend);
  EXPECT_FALSE(draws[0].depth);
  EXPECT_EQ(countDraws(draws, kWhiteTextureB), 1);
  const int32_t firstPass = findDraw(draws, kSceneTexture);
  EXPECT_GT(firstPass, 2);
  EXPECT_EQ(countDraws(draws, kSceneTexture), 10);
  EXPECT_EQ(findDraw(draws, kGlowTexture), firstPass + 10);
  // The glow is fourth from the end, before two bars and the fade. With the first pass at index
  // 20, the passes fill 20 to 29, the glow is 30 and the log holds 34 draws, so nothing can slip
  // in between.
  EXPECT_EQ(static_cast<size_t>(firstPass + 10), draws.size() - 4);
  expectLetterboxThenFade(draws);
}

TEST_F(BouquetSceneTest, ItsMostCommonColourIsALightGrey) {
  resetSceneSystem();
  ASSERT_TRUE(loadScene("data/bouquet.kro"));
  const KroScenePlay play = prepareBouquetFrames(0, 0);
  fadeState.fadeLevel = 128.0f;
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  ASSERT_EQ(runKroSceneFrame(play), KroFrame::kDrawn);
  std::map<uint32_t, int> counts;
  // Every second pixel of every second row, starting and ending clear of the letterbox bars.
  for (int32_t y = 50; y < 430; y += 2) {
    for (int32_t x = 0; x < 640; x += 2) ++counts[pixel(x, y)];
  }
  uint32_t common = 0;
  int most = 0;
  for (const auto& [colour, n] : counts) {
    // On a tie the lower colour value wins, since the map is walked in ascending order.
    if (n > most) {
      most = n;
      common = colour;
    }
  }
  // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xC8C4BE gives 200, 196, 190, which
  // passes as light grey.
  const int r = static_cast<int>(common >> 16 & 0xFF), g = static_cast<int>(common >> 8 & 0xFF),
            b = static_cast<int>(common & 0xFF);
  EXPECT_GE(r, 170);
  EXPECT_LE(r, 235);
  EXPECT_NEAR(g, r, 12);
  EXPECT_NEAR(b, r, 12);
  // A frame of one flat grey would pass the checks above but not this one.
  EXPECT_GE(distinctColours(), 64);
  // The bars stay black.
  EXPECT_EQ(pixel(320, 10), 0u);
  EXPECT_EQ(pixel(320, 470), 0u);
}

}  // namespace
}  // namespace kro
