// The picture slide on the show's Renderer: its timing in draws and sleeps on
// the virtual clock, its modes and Escape, the tile grid, and the picture
// resampled from its real size whatever that is.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "demo/picture_slide.h"
#include "platform/win32/virtual_keys.h"
#include "tests/demo/show_fixture.h"

namespace kro {
namespace {

// Plays slides on the show's Renderer and checks the time, the sleeps, the textures and the pixels
// each draw leaves. The fixture writes a PNG, start takes it by its name without the extension,
// and every draw after that moves slide.time on, so a test can also set the time between the two
// to reach a phase at once. Time runs from 0 to 3: a fade in up to 1, a hold up to 2, then the
// fade out. Keys pass through the shared inputState, which a draw reads and also clears. The last
// two tests call resampleSlidePicture directly and need no renderer.
constexpr int32_t kFirstTile = 450;

// A picture of one colour (grey when g and b are negative).
void writePicture(const char* path, int width, int height, int r, int g, int b) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  const bool grey = g < 0;
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE works from the width, height and format set above: one byte a pixel for grey,
  // four for RGBA.
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  for (size_t i = 0; i < pixels.size(); ++i) {
    // A grey picture takes r for every byte; otherwise the byte index cycles through r, g, b and
    // an opaque alpha.
    const int channel = grey ? 0 : static_cast<int>(i % 4);
    const int values[4] = {r, g, b, 255};
    pixels[i] = static_cast<png_byte>(values[channel]);
  }
  // A failed assertion leaves only this helper, not the test that called it. The row stride of 0
  // lets libpng work out tightly packed rows.
  ASSERT_NE(png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr), 0) << path;
}

// Each test gets a fresh drawer and slide, while the renderer, the input state and the chosen size
// are shared and have to be put back.
class PictureSlideTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    // A key left down by an earlier test would otherwise reach the first draw.
    inputState = InputState{};
    drawer.setRenderer(&renderer);
    drawer.setFirstTexture(kFirstTile);
    writePicture("full.png", 1024, 768, 200, 100, 50);
  }
  void TearDown() override {
    drawer.releaseTiles();
    // A test may stop inside a begun scene, so the frame is ended only when one is open.
    if (renderer.device->inScene) renderer.endFrame();
    chosenWidth = 1024;
    chosenHeight = 768;
  }

  // Starts a slide and draws its first frame; answers the draw's result.
  int32_t startAndDraw(uint8_t mode, float speed, const char* name) {
    drawer.start(slide, mode, speed, name, 0);
    newFrame();
    return drawer.draw(slide);
  }

  // A texel of a tile texture as 0xAARRGGBB.
  static D3DCOLOR tileTexel(int32_t column, int32_t row, UINT x, UINT y) {
    // Tiles are numbered five to a row whatever the display width: tile (2, 1) is 450 + 2 + 5 =
    // 457.
    IDirect3DTexture9* texture = renderer.textureSources[0].texture(kFirstTile + column + 5 * row);
    // A value no test expects, so a missing tile fails the comparison instead of being
    // dereferenced.
    if (texture == nullptr) return 0xDEADBEEF;
    IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    const D3DCOLOR colour = d3d9SurfacePixel(surface, x, y);
    // GetSurfaceLevel added a reference, which must be given back or the texture's surface
    // outlives its tile.
    surface->Release();
    return colour;
  }

  PictureSlide drawer;
  SlideState slide;
};

// At 0.015 a draw, the 3.0 of a whole slide takes 3.0 / 0.015 = 200 draws.
TEST_F(PictureSlideTest, ANormalSlideEndsOnItsTwoHundredthDrawSleepingLongerInTheHold) {
  drawer.start(slide, kSlideNormal, 0.015f, "full", 0);
  int draws = 0;
  int32_t ended = 0;
  // The bound of 400 stops the loop if the slide never reports its end.
  while (ended == 0 && draws < 400) {
    newFrame();
    const int64_t before = clockMs();
    ended = drawer.draw(slide);
    ++draws;
    // Judged on the time after the draw's own step, so the draw that reaches 1.0 already sleeps 10
    // ms and the one that reaches 2.0 is back to 5 ms.
    const bool hold = ended == 0 && slide.time >= 1.0f && slide.time < 2.0f;
    ASSERT_EQ(clockMs() - before, hold ? 10 : 5) << "draw " << draws << " at " << slide.time;
  }
  EXPECT_EQ(draws, 200);
  EXPECT_EQ(slide.time, 3.0f);
  // The draw that ends the slide has given its tiles back without a call to releaseTiles.
  EXPECT_EQ(drawer.tilesUploaded, 0);
  EXPECT_FALSE(renderer.textureExists(kFirstTile));
}

// The time after one step is 1.915, so this mode starts at 1.9, late in the hold, where the
// picture is at full strength.
TEST_F(PictureSlideTest, AFromHoldSlideShowsThePictureAtOnce) {
  EXPECT_EQ(startAndDraw(kSlideFromHold, 0.015f, "full"), 0);
  EXPECT_NEAR(slide.time, 1.915f, 1e-6);
  EXPECT_EQ(pixel(10, 10), 0xC86432u);
  EXPECT_EQ(pixel(1023, 767), 0xC86432u);
}

// During the fade in, Escape mirrors the time about the middle of the slide, 3 - 0.4 = 2.6, which
// keeps the brightness reached. In the hold it goes to 2.0, the start of the fade out.
TEST_F(PictureSlideTest, EscapeJumpsToTheMatchingPointOfTheFadeOut) {
  const struct {
    float found;  // the time after the draw's step
    float jumped;
  } cases[] = {{0.4f, 2.6f}, {1.7f, 2.0f}};
  for (const auto& c : cases) {
    drawer.start(slide, kSlideNormal, 0.1f, "full", 0);
    // The draw adds its step of 0.1 before it looks at the key, so the time is set one step early.
    slide.time = c.found - 0.1f;
    inputState.keyDown[VK_ESCAPE] = 1;
    newFrame();
    EXPECT_EQ(drawer.draw(slide), 0);
    EXPECT_NEAR(slide.time, c.jumped, 1e-6) << c.found;
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE], 0);
  }
}

TEST_F(PictureSlideTest, AWaitingSlideHoldsUntilEnter) {
  drawer.start(slide, kSlideWaitForClick, 0.1f, "full", 0);
  slide.time = 1.6f;
  for (int frame = 0; frame < 3; ++frame) {
    newFrame();
    EXPECT_EQ(drawer.draw(slide), 0);
    EXPECT_EQ(slide.time, 1.6f);
  }
  // Waiting leaves the left button at -1 rather than at the 0 of a fresh state.
  EXPECT_EQ(inputState.leftButton, -1);
  inputState.keyDown[VK_RETURN] = 1;
  newFrame();
  drawer.draw(slide);
  EXPECT_EQ(slide.continueRequested, 1);
  EXPECT_EQ(inputState.keyDown[VK_RETURN], 0);
  // The draw that takes Enter only records the request; the time moves again from the next draw
  // on.
  EXPECT_EQ(slide.time, 1.6f);
  newFrame();
  drawer.draw(slide);
  EXPECT_NEAR(slide.time, 1.7f, 1e-6);
}

// Tiles are 256 texels square, so 640 x 480 needs 3 columns and 2 rows, six draws in all, and the
// last column and row reach past the picture.
TEST_F(PictureSlideTest, AtSixHundredAndFortyTheEdgeTilesAreBlackBeyondThePicture) {
  chosenWidth = 640;
  chosenHeight = 480;
  // The show is set up again because the new size has to be in place before the device is made.
  ASSERT_TRUE(setUpShow());
  writePicture("small.png", 640, 480, 200, 100, 50);
  drawer.start(slide, kSlideFromHold, 0.015f, "small", 0);
  newFrame();
  renderer.device->drawLog.clear();
  drawer.draw(slide);
  EXPECT_EQ(renderer.device->drawLog.size(), 6u);
  for (int32_t c = 0; c < 3; ++c) {
    for (int32_t r = 0; r < 2; ++r) EXPECT_TRUE(renderer.textureExists(kFirstTile + c + 5 * r)) << c << "," << r;
  }
  // These would be column 3 of row 0 and column 0 of row 2, just outside the 3 x 2 grid.
  EXPECT_FALSE(renderer.textureExists(kFirstTile + 3));
  EXPECT_FALSE(renderer.textureExists(kFirstTile + 10));
  // Tile (2, 1) covers x 512..767 and y 256..511 of a 640 x 480 picture.
  EXPECT_EQ(tileTexel(2, 1, 127, 223), 0xFFC86432u);
  // Texel 127 is picture column 512 + 127 = 639, the last one, and texel 223 is row 256 + 223 =
  // 479; one further either way is black.
  EXPECT_EQ(tileTexel(2, 1, 128, 223), 0xFF000000u);
  EXPECT_EQ(tileTexel(2, 1, 127, 224), 0xFF000000u);
  EXPECT_EQ(pixel(639, 479), 0xC86432u);
}

TEST_F(PictureSlideTest, AnUnlistedWidthDrawsNothingButKeepsTheTiming) {
  drawer.start(slide, kSlideNormal, 0.015f, "full", 0);
  renderer.displayWidth = 1152;
  renderer.device->drawLog.clear();
  int draws = 0;
  while (draws < 400) {
    ++draws;
    if (drawer.draw(slide) != 0) break;
  }
  // Put back before the checks, so that the teardown finds the width the device was made with.
  renderer.displayWidth = 1024;
  EXPECT_EQ(draws, 200);
  EXPECT_TRUE(renderer.device->drawLog.empty());
}

TEST_F(PictureSlideTest, PicturesOfAnySizeOrGreyAreShownAndAMissingOneIsBlack) {
  writePicture("half.png", 512, 384, 200, 100, 50);
  writePicture("grey.png", 1024, 768, 90, -1, -1);
  const struct {
    const char* name;
    uint32_t shown;
    const char* told;
  } cases[] = {
      {"half", 0xC86432u, ""},
      {"grey", 0x5A5A5Au, ""},
      {"absent", 0x000000u, "orvimanta: absent: not found\n"},
  };
  for (const auto& c : cases) {
    // Capturing begins before start, so the message is caught whether loading happens there or in
    // the draw.
    testing::internal::CaptureStderr();
    startAndDraw(kSlideFromHold, 0.015f, c.name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told) << c.name;
    EXPECT_EQ(pixel(0, 0), c.shown) << c.name;
    EXPECT_EQ(pixel(1023, 767), c.shown) << c.name;
    // The slide's pixels have the display's size, whatever the file's size and even without a
    // file.
    EXPECT_EQ(slide.pixels.size(), 1024u * 768u * 4u);
    drawer.releaseTiles();
  }
}

// Every blend truncates its difference towards zero before adding it. The last case shows it: 51 +
// trunc(-25.5) is 26, where rounding down would give 25.
TEST(SlideResample, BlendsAcrossColumnsThenRowsInWholeSteps) {
  // Source 4 x 2, red only; the display twice as large in each direction, so
  // every step is exact: row y samples y / 2, column x samples x / 2.
  const uint8_t red[2][4] = {{0, 100, 200, 250}, {50, 51, 0, 10}};
  uint8_t source[2 * 4 * 4] = {};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) source[(y * 4 + x) * 4] = red[y][x];
  }
  uint8_t out[8 * 4 * 4] = {};
  resampleSlidePicture(source, 4, 2, 4, out, 8, 4);
  const struct {
    int x, y, value;
  } cases[] = {
      {0, 0, 0},    {1, 0, 50},   {3, 0, 150},  {6, 0, 250},
      {7, 0, 250},  // last column: blended with itself
      {0, 1, 25},   // top 0, bottom 50, half way
      {1, 1, 50},   // top 50, bottom 50 + trunc(0.5) = 50
      {5, 1, 115},  // top 200 + trunc(25) = 225, bottom 0 + trunc(5) = 5: 225 + trunc(-110)
      {2, 2, 51},   // the last source row: the top alone
      {3, 3, 26},   // the last row again: 51 + trunc(-25.5)
  };
  for (const auto& c : cases) EXPECT_EQ(out[(c.y * 8 + c.x) * 4], c.value) << c.x << "," << c.y;
}

TEST(SlideResample, AtItsOwnSizeThePictureIsCopiedAndGreyTexelsBecomeOpaqueGrey) {
  std::vector<uint8_t> source(1024 * 768 * 4);
  // A row is 4096 bytes and 4096 * 7 is a multiple of 256, so i * 7 alone would make all rows
  // alike; adding the row number i / 4096 makes a shifted row show.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  std::vector<uint8_t> out(source.size());
  resampleSlidePicture(source.data(), 1024, 768, 4, out.data(), 1024, 768);
  EXPECT_EQ(out, source);

  const uint8_t grey[4] = {10, 20, 30, 40};
  uint8_t greyOut[2 * 2 * 4] = {};
  // One byte a texel in, four out: the grey goes to the three colours and alpha becomes 255.
  resampleSlidePicture(grey, 2, 2, 1, greyOut, 2, 2);
  const uint8_t expected[16] = {10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(greyOut[i], expected[i]) << i;
}

}  // namespace
}  // namespace kro
