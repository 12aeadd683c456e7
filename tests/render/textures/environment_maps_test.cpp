// Environment maps from a strip of four squares and from a cross: where the
// first row samples, the squared second map, and the repeated column 128.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/codecs/j2k.h"
#include "render/textures/environment_maps.h"

namespace kro {
namespace {

// Writes a lossless JPEG 2000 picture whose pixels come from colour(x, y).
template <typename Colour>
void writePicture(const char* path, int32_t w, int32_t h, Colour colour) {
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      p[3] = 255;
    }
  }
  const Image image{pixels.data(), w, h, 0, 0};
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(writeJ2kToStream(f, &image, 100), 0);
  std::fclose(f);
}

uint32_t colourAt(const uint8_t* map, int32_t size, int32_t x, int32_t y) {
  const uint8_t* p = map + (size_t(y) * size_t(size) + size_t(x)) * 4;
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

TEST(EnvironmentMaps, StripOfFourSquaresBecomesACross) {
  // Squares 0..3 in four solid colours; square 1 (cell (0, 1)) is white.
  const uint32_t squares[4] = {0x102030, 0xFFFFFF, 0x00FF00, 0x0000FF};
  writePicture("strip.j2k", 64, 16, [&](int32_t x, int32_t) { return squares[x / 16]; });
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  ASSERT_TRUE(buildEnvironmentMaps(1024, "strip", 128, &a, &b));
  // The first row looks straight along +y: cell (0, 1), the white square.
  EXPECT_EQ(colourAt(a, 1024, 500, 0), 0xFFFFFFu);
  EXPECT_EQ(a[3], 128);
  // 255 * 255 / 256 is 254 in the second map.
  EXPECT_EQ(colourAt(b, 1024, 500, 0), 0xFEFEFEu);
  // Column 128 of rows 311..713 repeats column 127 of the first map in both.
  for (int32_t row : {311, 500, 713}) {
    EXPECT_EQ(colourAt(a, 1024, 128, row), colourAt(a, 1024, 127, row));
    EXPECT_EQ(colourAt(b, 1024, 128, row), colourAt(a, 1024, 127, row));
  }
  // Looking along +x at the equator (row 512, column 0) sees cell (1, 1): green.
  EXPECT_EQ(colourAt(a, 1024, 0, 512), 0x00FF00u);
  std::free(a);
  std::free(b);
}

TEST(EnvironmentMaps, ACrossIsSampledAsItIs) {
  // A 3 x 4 cross of 8-pixel cells, each cell its own colour.
  writePicture("cross.j2k", 24, 32, [](int32_t x, int32_t y) { return uint32_t(((x / 8) * 4 + y / 8) * 20) << 8; });
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  ASSERT_TRUE(buildEnvironmentMaps(64, "cross", 255, &a, &b));
  EXPECT_EQ(colourAt(a, 64, 10, 0), uint32_t((0 * 4 + 1) * 20) << 8);  // +y: cell (0, 1)
  EXPECT_EQ(colourAt(a, 64, 0, 32), uint32_t((1 * 4 + 1) * 20) << 8);  // +x: cell (1, 1)
  EXPECT_EQ(colourAt(a, 64, 0, 63), uint32_t((2 * 4 + 1) * 20) << 8);  // -y: cell (2, 1)
  std::free(a);
  std::free(b);
}

TEST(EnvironmentMaps, MissingOrGreyPicturesGiveNothing) {
  uint8_t* a = reinterpret_cast<uint8_t*>(1);
  uint8_t* b = reinterpret_cast<uint8_t*>(1);
  EXPECT_FALSE(buildEnvironmentMaps(16, "no such picture", 128, &a, &b));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  std::vector<uint8_t> grey(16, 7);
  const Image image{grey.data(), 4, 4, 0, 1};
  FILE* f = std::fopen("grey.j2k", "wb");
  ASSERT_EQ(writeJ2kToStream(f, &image, 100), 0);
  std::fclose(f);
  EXPECT_FALSE(buildEnvironmentMaps(16, "grey", 128, &a, &b));
}

}  // namespace
}  // namespace kro
