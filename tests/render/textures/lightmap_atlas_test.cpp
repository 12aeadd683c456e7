// The lightmap atlas: the plain and layered resets, block placement over pages
// and rotation slots, uploads with and without kept copies, and freeing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/render/textures/lightmap_fixture.h"

namespace kro {
namespace {

// Drives the renderer's lightmap atlas and checks the bookkeeping behind it. A reset reserves
// block 0 and sets up the page slots, each successful allocation appends a block to lightmapBlocks
// and answers its index, and an upload uses that index to write the block's rectangle of a page.
// Positions are checked as a page, a unit of 4 x 4 cells and a cell inside the unit. The tests
// also write page slots and occupancy maps directly to reach full pages quickly. The atlas is
// freed before the base fixture takes the renderer down.
class LightmapAtlasTest : public LightmapTest {
 protected:
  void TearDown() override {
    r->freeLightmapAtlas();
    LightmapTest::TearDown();
  }

  const LightmapBlock& block(int32_t index) { return r->lightmapBlocks.getAt(index)->payload; }

  // Also expects no pixel copy, so it fits blocks that have had no upload yet, or whose copies
  // were not kept.
  void expectBlock(int32_t index, int32_t page, int32_t unitX, int32_t unitY, int32_t cellX, int32_t cellY,
                   int32_t cells) {
    const LightmapBlock& b = block(index);
    EXPECT_EQ(b.page, page) << index;
    EXPECT_EQ(b.unitX, unitX) << index;
    EXPECT_EQ(b.unitY, unitY) << index;
    EXPECT_EQ(b.cellX, cellX) << index;
    EXPECT_EQ(b.cellY, cellY) << index;
    EXPECT_EQ(b.widthCells, cells) << index;
    EXPECT_EQ(b.heightCells, cells) << index;
    EXPECT_EQ(b.pixelCopy, nullptr) << index;
  }
};

TEST_F(LightmapAtlasTest, PlainResetReservesBlockZeroAndFillsRowsOfEight) {
  r->resetLightmapAtlas(0.2f, 0.4f, 1.0f);
  ASSERT_EQ(r->lightmapBlocks.count, 1);
  expectBlock(0, 1, 0, 0, 0, 0, 4);
  // Each channel is scaled by 255: 0.2 gives 51 (0x33), 0.4 gives 102 (0x66) and 1.0 gives 255.
  EXPECT_EQ(pageTexel(0, 3, 3), 0x003366FFu);
  EXPECT_EQ(r->lightmapOccupancy[0], nullptr);
  EXPECT_EQ(r->lightmapPageSlots[0], 1);
  EXPECT_EQ(r->lightmapPageIndex, 0);
  for (int32_t k = 1; k <= 7; ++k) {
    EXPECT_EQ(r->allocLightmapBlock4(), k);
    expectBlock(k, 1, k, 0, 0, 0, 4);
  }
  // The reserved block and these seven fill the eight units of the top row, so the next block
  // starts row 1.
  EXPECT_EQ(r->allocLightmapBlock4(), 8);
  expectBlock(8, 1, 0, 1, 0, 0, 4);
}

TEST_F(LightmapAtlasTest, AFullPageOpensTheNextOne) {
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  // A page has 8 x 8 units. Block 0 holds the first, so 63 more calls end at unit (7, 7).
  for (int32_t k = 1; k < 64; ++k) ASSERT_EQ(r->allocLightmapBlock4(), k);
  expectBlock(63, 1, 7, 7, 0, 0, 4);
  // The next page is made when a block needs it, not when the last one fills up.
  EXPECT_EQ(r->lightmapOccupancy[2], nullptr);
  EXPECT_EQ(r->allocLightmapBlock4(), 64);
  expectBlock(64, 2, 0, 0, 0, 0, 4);
  ASSERT_NE(r->lightmapOccupancy[2], nullptr);
  EXPECT_NE(r->lightmapTextures->entry(2), nullptr);
  EXPECT_EQ(r->allocLightmapBlock(2), 65);  // the run of pages now ends at page 2
  expectBlock(65, 2, 1, 0, 0, 0, 2);
}

TEST_F(LightmapAtlasTest, SmallBlocksTakeTheFirstFreeCellOfTheirGrid) {
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  // The top row of units is now full, which makes cell (0, 4) the first free one.
  for (int32_t k = 1; k <= 7; ++k) r->allocLightmapBlock4();
  EXPECT_EQ(r->allocLightmapBlock(1), 8);
  expectBlock(8, 1, 0, 1, 0, 0, 1);
  EXPECT_EQ(r->allocLightmapBlock(1), 9);
  expectBlock(9, 1, 0, 1, 1, 0, 1);
  // A block of 2 looks at even columns only: cell 0 of this row is taken, so it lands on cell 2.
  EXPECT_EQ(r->allocLightmapBlock(2), 10);
  expectBlock(10, 1, 0, 1, 2, 0, 2);
  // A block of 4 steps by whole units. Unit (0, 1) starts with a used cell, so the next unit is
  // taken.
  EXPECT_EQ(r->allocLightmapBlock4(), 11);
  expectBlock(11, 1, 1, 1, 0, 0, 4);
}

TEST_F(LightmapAtlasTest, LayeredResetRotatesBlocksOverEightPages) {
  r->setState(35, 8);
  // The three colours go to solid pages 0, 1 and 3; the other solid pages are white.
  r->resetLayeredLightmapAtlas(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  const uint32_t solid[8] = {0xFF0000, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  for (int32_t page = 0; page < 8; ++page) {
    EXPECT_EQ(pageTexel(page, 8, 8), solid[page]) << page;
    EXPECT_EQ(r->lightmapOccupancy[page], nullptr) << page;
  }
  for (int32_t slot = 0; slot < 8; ++slot) {
    // Pages 0 to 7 hold the solid colours, so the eight slots start at page 8.
    EXPECT_EQ(r->lightmapPageSlots[slot], 8 + slot);
    EXPECT_NE(r->lightmapOccupancy[8 + slot], nullptr);
  }
  expectBlock(0, 8, 0, 0, 0, 0, 4);
  // The reserved block used slot 0, so the first allocation takes slot 1.
  EXPECT_EQ(r->lightmapPageIndex, 1);
  for (int32_t k = 1; k <= 7; ++k) {
    EXPECT_EQ(r->allocLightmapBlock4(), k);
    expectBlock(k, 8 + k, 0, 0, 0, 0, 4);
  }
  // After eight blocks the rotation is back at slot 0, whose page still has room at its second
  // unit.
  EXPECT_EQ(r->allocLightmapBlock4(), 8);
  expectBlock(8, 8, 1, 0, 0, 0, 4);
  EXPECT_EQ(r->lightmapPageIndex, 1);
}

TEST_F(LightmapAtlasTest, AFullSlotPageMovesTheSlotOnByTheSlotCount) {
  // Has to be set before the reset, which gives slots 0, 1 and 2 the pages 1, 2 and 3.
  r->setState(35, 3);
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(r->lightmapPageIndex, 1);
  // Marks every cell of slot 1's page as used; 32 x 32 is the grid for the default edge of 16.
  std::memset(r->lightmapOccupancy[2], 1, 32 * 32);
  EXPECT_EQ(r->allocLightmapBlock4(), 1);
  expectBlock(1, 5, 0, 0, 0, 0, 4);  // slot 1: page 2, then 2 + 3
  // Stepping by the slot count keeps the slots on separate pages: slot 1 goes 2, 5, 8 while slot 2
  // goes 3, 6, 9.
  EXPECT_EQ(r->lightmapPageSlots[1], 5);
  EXPECT_EQ(r->allocLightmapBlock4(), 2);
  expectBlock(2, 3, 0, 0, 0, 0, 4);
  EXPECT_EQ(r->allocLightmapBlock4(), 3);
  expectBlock(3, 1, 1, 0, 0, 0, 4);
  EXPECT_EQ(r->allocLightmapBlock4(), 4);
  expectBlock(4, 5, 1, 0, 0, 0, 4);
}

TEST_F(LightmapAtlasTest, BlocksThatCannotBePlacedAreRefused) {
  // Page ids end at 2047.
  r->setState(35, 15);
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  // With 15 slots the page after 2040 would be 2055, past the last id, so a full page 2040 leaves
  // slot 1 nowhere to go.
  r->lightmapPageSlots[1] = 2040;
  r->createLightmapPage(2040);
  std::memset(r->lightmapOccupancy[2040], 1, 32 * 32);
  EXPECT_EQ(r->allocLightmapBlock4(), -1);
  // A refused call adds no block and leaves the slot on its old page.
  EXPECT_EQ(r->lightmapBlocks.count, 1);
  EXPECT_EQ(r->lightmapPageSlots[1], 2040);

  // A lightmap larger than half a page leaves no 4 x 4 square on any page.
  r->freeLightmapAtlas();
  r->setState(35, 1);
  // The grid shrinks as the edge grows: 16 gives 32 cells and 32 gives 16, so 256 gives 2, too few
  // for a square of 4.
  setLightmapSize(256);
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(r->allocLightmapBlock4(), -1);
  // The search gives up instead of opening page after page that could not hold the block either.
  EXPECT_EQ(r->lightmapOccupancy[3], nullptr);
}

// Without a reset the first block opens page 1.
TEST_F(LightmapAtlasTest, AllocationWithoutAResetStartsAtPageOne) {
  EXPECT_EQ(r->allocLightmapBlock4(), 0);
  expectBlock(0, 1, 0, 0, 0, 0, 4);
}

TEST_F(LightmapAtlasTest, UploadWritesTheBlockRectangleAndKeepsOneCopy) {
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  r->allocLightmapBlock4();
  r->allocLightmapBlock(2);  // block 2: unit (2, 0), 8 x 8 texels at (32, 0)
  IDirect3DTexture9* const page = r->lightmapTextures->entry(1)->texture;
  page->dirtyRectCount = 0;  // forget what creation uploaded
  // Red is fixed at 0x10, green holds the column and blue the row, so a shifted or transposed copy
  // would show.
  const std::vector<uint8_t> first = rgbaPicture(16, 16, [](int32_t x, int32_t y) {
    return 0x10000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x7Fu;
  });
  r->uploadLightmapBlock(1, first.data());
  EXPECT_EQ(pageTexel(1, 16, 0), 0x00100000u);
  EXPECT_EQ(pageTexel(1, 31, 15), 0x00100F0Fu);
  // Texel 32 belongs to block 2, which must stay black while block 1 is written.
  EXPECT_EQ(pageTexel(1, 32, 0), 0u);
  const uint8_t* copy = block(1).pixelCopy;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, first.data(), first.size()), 0);

  const std::vector<uint8_t> second = rgbaPicture(16, 16, [](int32_t, int32_t) { return 0x20304050u; });
  r->uploadLightmapBlock(1, second.data());
  // The same pointer shows that a second upload overwrites the first copy instead of allocating
  // another.
  EXPECT_EQ(block(1).pixelCopy, copy);
  EXPECT_EQ(std::memcmp(copy, second.data(), second.size()), 0);
  EXPECT_EQ(pageTexel(1, 20, 7), 0x00203040u);

  const std::vector<uint8_t> small = rgbaPicture(8, 8, [](int32_t, int32_t) { return 0xA0B0C0FFu; });
  r->uploadLightmapBlock(2, small.data());
  EXPECT_EQ(pageTexel(1, 39, 7), 0x00A0B0C0u);
  EXPECT_EQ(pageTexel(1, 40, 0), 0u);
  EXPECT_EQ(pageTexel(1, 32, 8), 0u);
  // Direct3D hears of the three uploads once, at the end of the frame.
  EXPECT_EQ(page->dirtyRectCount, 0u);
  device->BeginScene();
  r->endFrame();
  EXPECT_EQ(page->dirtyRectCount, 1u);
  // The union of block 1 (columns 16 to 31, rows 0 to 15) and block 2 (columns 32 to 39, rows 0 to
  // 7); right and bottom are exclusive.
  EXPECT_EQ(page->dirty.left, 16);
  EXPECT_EQ(page->dirty.right, 40);
  EXPECT_EQ(page->dirty.bottom, 16);
}

TEST_F(LightmapAtlasTest, SettingVDecidesWhetherACopyIsKept) {
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  const std::vector<uint8_t> rgba(16 * 16 * 4, 0x44);
  r->setState(29, 72);  // "V" = 0
  r->uploadLightmapBlock(0, rgba.data());
  // Without a copy the page texture is still written.
  EXPECT_EQ(block(0).pixelCopy, nullptr);
  EXPECT_EQ(pageTexel(1, 0, 0), 0x00444444u);
  r->setState(29, 71);
  r->uploadLightmapBlock(0, rgba.data());
  EXPECT_NE(block(0).pixelCopy, nullptr);
}

TEST_F(LightmapAtlasTest, RgbUploadFillsThreeBytesOfEachCopiedTexel) {
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  const std::vector<uint8_t> rgba(16 * 16 * 4, 0xEE);
  // Creates the copy with 0xEE in every byte, so the RGB upload below can be seen to leave the
  // fourth byte alone.
  r->uploadLightmapBlock(0, rgba.data());
  std::vector<uint8_t> rgb(16 * 16 * 3);
  for (size_t k = 0; k < rgb.size(); k += 3) {
    rgb[k] = 1;
    rgb[k + 1] = 2;
    rgb[k + 2] = 3;
  }
  r->uploadLightmapBlockRGB(0, rgb.data());
  const uint8_t* copy = block(0).pixelCopy;
  ASSERT_NE(copy, nullptr);
  const uint8_t expected[8] = {1, 2, 3, 0xEE, 1, 2, 3, 0xEE};
  EXPECT_EQ(std::memcmp(copy, expected, 8), 0);
  EXPECT_EQ(pageTexel(1, 15, 15), 0x00010203u);
}

TEST_F(LightmapAtlasTest, UploadsToBlocksOutsideTheListWriteNothing) {
  const std::vector<uint8_t> rgba(16 * 16 * 4, 0x55);
  // Before the reset the list is empty, so even index 0 is outside it.
  r->uploadLightmapBlock(0, rgba.data());
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  r->uploadLightmapBlock(1, rgba.data());
  r->uploadLightmapBlock(-1, rgba.data());
  r->uploadLightmapBlockRGB(5, rgba.data());
  EXPECT_EQ(block(0).pixelCopy, nullptr);
  EXPECT_EQ(pageTexel(1, 0, 0), 0u);
}

TEST_F(LightmapAtlasTest, FreeingCopiesKeepsBlocksAndFreeingTheAtlasEmptiesIt) {
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  r->allocLightmapBlock4();
  const std::vector<uint8_t> rgba(16 * 16 * 4, 0x11);
  r->uploadLightmapBlock(0, rgba.data());
  r->uploadLightmapBlock(1, rgba.data());
  r->freeLightmapCopies();
  ASSERT_EQ(r->lightmapBlocks.count, 2);
  EXPECT_EQ(block(0).pixelCopy, nullptr);
  EXPECT_EQ(block(1).pixelCopy, nullptr);

  // Gives block 1 a copy again, so the atlas is freed with one still held.
  r->uploadLightmapBlock(1, rgba.data());
  r->freeLightmapAtlas();
  EXPECT_EQ(r->lightmapBlocks.count, 0);
  EXPECT_EQ(r->lightmapBlocks.head, nullptr);
  EXPECT_EQ(r->lightmapTextures->entries.count, 0);
  EXPECT_FALSE(r->lightmapTextures->hasTexture(0));
  EXPECT_FALSE(r->lightmapTextures->hasTexture(1));
  for (const uint8_t* map : r->lightmapOccupancy) EXPECT_EQ(map, nullptr);

  // The atlas starts again from a reset: block 0 is the reserved one.
  r->resetLightmapAtlas(0.0f, 0.0f, 0.0f);
  // Block numbers start over, so an index kept from before the free would now name a different
  // block.
  EXPECT_EQ(r->lightmapBlocks.count, 1);
  expectBlock(0, 1, 0, 0, 0, 0, 4);
}

}  // namespace
}  // namespace kro
