// Lightmap pages: empty pages and their occupancy maps, solid pages, cell
// marking and the first-free search on the grid of a block size.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/render/textures/lightmap_fixture.h"

namespace kro {
namespace {

using LightmapPagesTest = LightmapTest;

TEST_F(LightmapPagesTest, EmptyPageHasAZeroMapAndABlackTexture) {
  r->createLightmapPage(1);
  const uint8_t* map = r->lightmapOccupancy[1];
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(lightmapGridSize(), 32);
  for (int k = 0; k < 32 * 32; ++k) ASSERT_EQ(map[k], 0) << k;
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), 0);
  const TextureEntry* e = r->lightmapTextures->entry(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->width, kLightmapPageSize);
  EXPECT_EQ(e->height, kLightmapPageSize);
  EXPECT_EQ(pageTexel(1, 127, 127), 0u);
  EXPECT_EQ(r->textures->entry(1), nullptr);  // pages live in the lightmap manager only
}

TEST_F(LightmapPagesTest, SolidPageIsSixteenTexelsOfOneColourWithoutAMap) {
  r->fillLightmapSolid(0, 1.0f, 0.5f, 0.0f);
  const TextureEntry* e = r->lightmapTextures->entry(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->width, 16);
  EXPECT_EQ(e->height, 16);
  EXPECT_EQ(pageTexel(0, 0, 0), 0x00FF7F00u);
  EXPECT_EQ(pageTexel(0, 15, 15), 0x00FF7F00u);
  EXPECT_EQ(r->lightmapOccupancy[0], nullptr);
}

TEST_F(LightmapPagesTest, MarkingSetsSquaresOfOneTwoOrFourCells) {
  struct Case {
    int32_t x, y, n;
    int32_t marked;  // cells set, all inside the square from (x, y)
  };
  const Case kCases[] = {{3, 5, 1, 1}, {6, 2, 2, 4}, {8, 8, 4, 16}, {0, 0, 3, 0}, {0, 0, 0, 0}, {0, 0, 8, 0}};
  for (const Case& c : kCases) {
    uint8_t map[32 * 32] = {};
    markLightmapCells(map, c.x, c.y, c.n);
    int32_t set = 0;
    for (int32_t row = 0; row < 32; ++row) {
      for (int32_t column = 0; column < 32; ++column) {
        if (map[row * 32 + column] == 0) continue;
        ++set;
        EXPECT_TRUE(column >= c.x && column < c.x + c.n && row >= c.y && row < c.y + c.n) << column << "," << row;
        EXPECT_EQ(map[row * 32 + column], 1);
      }
    }
    EXPECT_EQ(set, c.marked) << c.n;
  }
}

TEST_F(LightmapPagesTest, SearchAnswersTheFirstFreeGridPointRowByRow) {
  uint8_t map[32 * 32] = {};
  markLightmapCells(map, 0, 0, 4);
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), 4);
  // Only the grid point's own cell counts: (4, 0) used, (5, 0) free.
  map[4] = 1;
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), 8);
  EXPECT_EQ(findFreeLightmapCell(map, 1, 1), 5);
  for (int32_t column = 0; column < 32; column += 4) markLightmapCells(map, column, 0, 4);
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), (4 << 16) + 0);
  EXPECT_EQ(findFreeLightmapCell(map, 2, 2), (4 << 16) + 0);
  std::memset(map, 1, sizeof(map));
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), -1);
  map[28 * 32 + 28] = 0;
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), (28 << 16) + 28);
  EXPECT_EQ(findFreeLightmapCell(nullptr, 4, 4), -1);
}

TEST_F(LightmapPagesTest, TheLightmapEdgeSetsTheGrid) {
  setLightmapSize(32);
  EXPECT_EQ(lightmapGridSize(), 16);
  r->createLightmapPage(2);
  uint8_t* map = r->lightmapOccupancy[2];
  for (int32_t column = 0; column < 16; column += 4) markLightmapCells(map, column, 0, 4);
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), 4 << 16);
  // A page made again gets a fresh map.
  r->createLightmapPage(2);
  EXPECT_EQ(findFreeLightmapCell(r->lightmapOccupancy[2], 4, 4), 0);
}

// An edge that does not divide the page leaves a grid whose last squares
// would cross the edge: they are neither offered nor marked past the map.
TEST_F(LightmapPagesTest, SquaresNeverReachPastTheMap) {
  setLightmapSize(12);
  const int32_t grid = lightmapGridSize();
  ASSERT_EQ(grid, 42);
  r->createLightmapPage(3);
  uint8_t* map = r->lightmapOccupancy[3];
  for (int32_t row = 0; row < grid; ++row) {
    for (int32_t column = 0; column < 40; ++column) map[row * grid + column] = 1;
  }
  EXPECT_EQ(findFreeLightmapCell(map, 4, 4), -1);  // column 40 would need 40 to 43
  EXPECT_EQ(findFreeLightmapCell(map, 2, 2), 40);
  markLightmapCells(map, 40, 40, 4);  // clipped to rows and columns 40, 41
  EXPECT_EQ(map[41 * grid + 41], 1);

  setLightmapSize(0);
  EXPECT_EQ(lightmapGridSize(), 0);
  r->createLightmapPage(4);
  EXPECT_EQ(findFreeLightmapCell(r->lightmapOccupancy[4], 1, 1), -1);
}

TEST_F(LightmapPagesTest, PageIdsOutsideTheTableMakeNothing) {
  r->createLightmapPage(kLightmapPageCount);
  r->createLightmapPage(-1);
  EXPECT_EQ(r->lightmapTextures->entries.count, 0);
}

}  // namespace
}  // namespace kro
