// The zoom's tiles: JPEG 2000 pictures of one dominant colour each, with soft
// stripes, and the colour table that holds their means; the zoom's picture,
// whose every cell takes one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "demo/scenes/mosaic/zoom_mosaic.h"
#include "foundation/codecs/j2k.h"
#include "foundation/codecs/png.h"
#include "tests/show/show_tree.h"

namespace kro::test {
namespace {

int32_t little32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
                              uint32_t{b[at + 3]} << 24);
}

TEST(ShowZoom, TilesHaveOneDominantColourAndTheTableHoldsTheirMeans) {
  const std::vector<uint8_t> table = fileBytes(showPath("zoom/colors.dat"));
  ASSERT_EQ(table.size(), 24580u);
  EXPECT_EQ(little32(table, 0), 64);
  auto entry = [&](int32_t channel, int32_t i) { return little32(table, 4 + 4 * static_cast<size_t>(channel * 2048 + i)); };
  std::set<std::array<int32_t, 3>> cubeCorners;
  for (int32_t tile = 1; tile <= 63; ++tile) {
    Decoded d;
    ASSERT_TRUE(loadJ2kFile(showPath("zoom/image" + std::to_string(tile) + ".jp2").c_str(), &d.image, 0)) << tile;
    ASSERT_EQ(d.image.width, 48);
    ASSERT_EQ(d.image.height, 48);
    int64_t sum[3] = {};
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 48; ++x)
        for (int32_t c = 0; c < 3; ++c) sum[c] += d.at(x, y)[c];
    std::array<int32_t, 3> corner{};
    int32_t widestSpan = 0;
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t mean = static_cast<int32_t>((sum[c] + 48 * 48 / 2) / (48 * 48));
      EXPECT_EQ(entry(c, tile), mean) << "tile " << tile << " channel " << c;
      corner[static_cast<size_t>(c)] = (mean + 42) / 85;
      // Dominant: every pixel near the mean.
      int32_t low = 255, high = 0;
      for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) {
          ASSERT_LE(std::abs(d.at(x, y)[c] - mean), 24) << tile;
          low = std::min<int32_t>(low, d.at(x, y)[c]);
          high = std::max<int32_t>(high, d.at(x, y)[c]);
        }
      widestSpan = std::max(widestSpan, high - low);
    }
    // Not flat: drawn large, a tile shows its stripes.
    EXPECT_GE(widestSpan, 20) << tile;
    cubeCorners.insert(corner);
  }
  EXPECT_EQ(cubeCorners.size(), 63u) << "tiles spread over the colour cube";
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(entry(c, 0), 0);
    for (int32_t i = 64; i < 2048; ++i) ASSERT_EQ(entry(c, i), 0) << i;
  }
}

// The zoom's picture through the scene's own tile choice: every cell of the
// grid takes one of the tiles, none the plain black or white block, none is
// left empty.
TEST(ShowZoom, EveryCellOfThePictureTakesATile) {
  Decoded picture;
  ASSERT_TRUE(loadPng(showPath("plantish.png").c_str(), &picture.image, 0));
  ASSERT_EQ(picture.image.singleChannel, 0);
  ZoomColours colours;
  ASSERT_TRUE(readZoomColours(showPath("zoom/colors.dat").c_str(), colours));
  const std::vector<uint8_t> usable(static_cast<size_t>(colours.count), 1);
  const ZoomGrid grid = buildZoomGrid(picture.image, colours, usable);
  ASSERT_EQ(grid.columns, picture.image.width / kZoomCellSize);
  ASSERT_EQ(grid.rows, picture.image.height / kZoomCellSize);
  for (size_t i = 0; i < grid.ids.size(); ++i) {
    ASSERT_GE(grid.ids[i], 1) << "cell " << i % grid.columns << ", " << i / grid.columns;
    ASSERT_LT(grid.ids[i], colours.count) << "cell " << i % grid.columns << ", " << i / grid.columns;
  }
}

}  // namespace
}  // namespace kro::test
