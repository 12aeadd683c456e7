// The texture manager: refused ids and sizes, formats of the 32- and 16-bit
// paths, resampling, dithering, mip chains, replacing and freeing by group, and
// partial updates with their dirty rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "tests/render/textures/texture_fixture.h"

namespace kro {
namespace {

using TextureManagerTest = RendererTest;

// Full red with alpha 0x80: red is the highest byte and alpha the lowest.
constexpr uint32_t kRed = 0xFF000080;  // RGBA words of rgbaPicture

// Lets one EXPECT_EQ compare a whole rectangle. Right and bottom are exclusive.
std::tuple<int32_t, int32_t, int32_t, int32_t> asTuple(const DirtyRect& d) {
  return std::make_tuple(d.left, d.top, d.right, d.bottom);
}

TEST_F(TextureManagerTest, RefusesBadIdsSizesAndSourcesAndKeepsTheOldTexture) {
  const std::vector<uint8_t> picture = rgbaPicture(4, 4, [](int32_t, int32_t) { return kRed; });
  TextureManager& m = *r->textures;
  m.createTexture(5, 4, 4, picture.data(), 4, 4, 0);
  ASSERT_TRUE(m.hasTexture(5));
  IDirect3DTexture9* const original = m.entry(5)->texture;

  // Each case breaks one argument. Most aim at id 5, so a check made after the old texture was
  // released would show up as a changed pointer.
  const struct {
    const char* what;
    int32_t id, width, height;
    const uint8_t* pixels;
    int32_t srcWidth, srcHeight;
    size_t sourceBytes;
  } kCases[] = {
      {"id -1", -1, 4, 4, picture.data(), 4, 4, picture.size()},
      {"id 2048", 2048, 4, 4, picture.data(), 4, 4, picture.size()},
      {"width 0", 5, 0, 4, picture.data(), 4, 4, picture.size()},
      {"height -3", 5, 4, -3, picture.data(), 4, 4, picture.size()},
      {"source width 0", 5, 4, 4, picture.data(), 0, 4, picture.size()},
      {"source height -1", 5, 4, 4, picture.data(), 4, -1, picture.size()},
      {"no pixels", 5, 4, 4, nullptr, 4, 4, picture.size()},
      {"source shorter than stated", 5, 4, 4, picture.data(), 4, 5, picture.size()},
  };
  for (const auto& c : kCases) {
    // The last case claims 4 x 5 texels, which is 80 bytes, while the picture holds 64.
    m.createTexture(c.id, c.width, c.height, c.pixels, c.srcWidth, c.srcHeight, 0, c.sourceBytes);
    EXPECT_EQ(m.entry(5)->texture, original) << c.what;
    EXPECT_EQ(m.entries.count, 1) << c.what;
  }
  EXPECT_FALSE(m.hasTexture(-1));
  EXPECT_FALSE(m.hasTexture(2048));
  EXPECT_EQ(m.entry(-7), nullptr);
  EXPECT_EQ(m.entryFor(4096), nullptr);
  // Ids on either side of the valid range 0 to 2047 are ignored by freeing and updating as well.
  m.freeTexture(-1);
  m.freeTexture(2048);
  m.updateTextureRect(2048, 0, 0, 1, 1, picture.data());
  // An update does not create a texture for an id that has none.
  m.updateTextureRect(9, 0, 0, 1, 1, picture.data());  // no entry
  EXPECT_FALSE(m.hasTexture(9));
  EXPECT_TRUE(m.hasTexture(5));

  // Without a device nothing is made.
  r->device = nullptr;
  m.createTexture(6, 4, 4, picture.data(), 4, 4, 0);
  EXPECT_FALSE(m.hasTexture(6));
  r->device = device;
}

TEST_F(TextureManagerTest, ManagedTexturePixelsIn32BitFormats) {
  // 2 x 2: red, green / blue, white with alpha 0x40 in the last texel.
  const uint32_t kTexels[4] = {0xFF000080, 0x00FF0011, 0x0000FF22, 0xFFFFFF40};
  const std::vector<uint8_t> picture = rgbaPicture(2, 2, [&](int32_t x, int32_t y) { return kTexels[y * 2 + x]; });
  TextureManager& m = *r->textures;
  m.createTexture(0, 2, 2, picture.data(), 2, 2, 0);
  m.createTexture(1, 2, 2, picture.data(), 2, 2, kTextureAlpha | kTextureClamp);
  const TextureEntry* plain = m.entry(0);
  const TextureEntry* alpha = m.entry(1);
  ASSERT_NE(plain->texture, nullptr);
  EXPECT_EQ(plain->format, kFormatX8R8G8B8);
  EXPECT_EQ(plain->texture->format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(alpha->format, kFormatA8R8G8B8);
  EXPECT_EQ(alpha->texture->format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(plain->clamp, 0);
  EXPECT_EQ(alpha->clamp, 1);
  EXPECT_EQ(alpha->size, 2);
  EXPECT_EQ(plain->texture->link.pool, D3DPOOL_MANAGED);
  // The alpha byte moves from the end of the RGBA word to the top of the Direct3D word: FF 00 00
  // 80 becomes 80 FF 00 00.
  EXPECT_EQ(texel(alpha->texture, 0, 0, 0), 0x80FF0000u);
  EXPECT_EQ(texel(alpha->texture, 0, 1, 0), 0x1100FF00u);
  EXPECT_EQ(texel(alpha->texture, 0, 0, 1), 0x220000FFu);
  EXPECT_EQ(texel(alpha->texture, 0, 1, 1), 0x40FFFFFFu);
  // The format without alpha still stores the source's alpha byte; Direct3D ignores it when
  // sampling.
  EXPECT_EQ(texel(plain->texture, 0, 1, 1), 0x40FFFFFFu);
}

TEST_F(TextureManagerTest, ResamplesWithFixedPointColumnSteps) {
  // Each texel holds its own column and row, so the picked source shows.
  const std::vector<uint8_t> picture =
      rgbaPicture(4, 4, [](int32_t x, int32_t y) { return uint32_t(x) << 24 | uint32_t(y) << 16 | 0xFF; });
  TextureManager& m = *r->textures;
  // The step is 4 * 256 / 3 = 341, so the columns read are 0, 341 >> 8 = 1 and 682 >> 8 = 2. The
  // two rows read are 0 and 2.
  m.createTexture(3, 3, 2, picture.data(), 4, 4, 0);  // column step 341 in 8.8
  const TextureEntry* e = m.entry(3);
  ASSERT_NE(e->texture, nullptr);
  const uint32_t expected[2][3] = {{0x000000, 0x010000, 0x020000}, {0x000200, 0x010200, 0x020200}};
  for (UINT y = 0; y < 2; ++y) {
    for (UINT x = 0; x < 3; ++x) EXPECT_EQ(texel(e->texture, 0, x, y) & 0xFFFFFF, expected[y][x]) << x << "," << y;
  }
  // Enlarging repeats source texels.
  m.createTexture(4, 8, 1, picture.data(), 4, 4, 0);
  // Eight columns from four make a step of 128, half a source texel, so each source column appears
  // twice.
  for (UINT x = 0; x < 8; ++x) EXPECT_EQ(texel(m.entry(4)->texture, 0, x, 0) >> 16 & 0xFF, x / 2) << x;
}

TEST_F(TextureManagerTest, SixteenBitFormatsAndDithering) {
  *r->settingRef("T32") = 0;
  TextureManager& m = *r->textures;
  // Red 13 (n = 4) dithers up everywhere, red 9 (n = 1) only at even column and row.
  const std::vector<uint8_t> thirteen = rgbaPicture(2, 2, [](int32_t, int32_t) { return 0x0D0000FFu; });
  // Without dithering 9 >> 3 is 1. Raised to 16 it becomes 2, so the five-bit red field shows
  // which texels were dithered.
  const std::vector<uint8_t> nine = rgbaPicture(2, 2, [](int32_t, int32_t) { return 0x090000FFu; });
  m.createTexture(0, 2, 2, thirteen.data(), 2, 2, kTextureDither);
  m.createTexture(1, 2, 2, nine.data(), 2, 2, kTextureDither);
  m.createTexture(2, 2, 2, nine.data(), 2, 2, 0);
  EXPECT_EQ(m.entry(0)->format, kFormatR5G6B5);
  for (UINT y = 0; y < 2; ++y) {
    for (UINT x = 0; x < 2; ++x) {
      EXPECT_EQ(texel(m.entry(0)->texture, 0, x, y) >> 11, 2u);  // 16 >> 3
      EXPECT_EQ(texel(m.entry(1)->texture, 0, x, y) >> 11, (x == 0 && y == 0) ? 2u : 1u);
      EXPECT_EQ(texel(m.entry(2)->texture, 0, x, y) >> 11, 1u);  // no dithering asked
    }
  }
  // With alpha: A4R4G4B4 from the high nibbles.
  const std::vector<uint8_t> mixed = rgbaPicture(1, 1, [](int32_t, int32_t) { return 0x12345678u; });
  m.createTexture(3, 1, 1, mixed.data(), 1, 1, kTextureAlpha);
  EXPECT_EQ(m.entry(3)->format, kFormatA4R4G4B4);
  // The bytes 12 34 56 78 are red, green, blue and alpha. Their high nibbles in the order alpha,
  // red, green, blue give 7, 1, 3, 5.
  EXPECT_EQ(texel(m.entry(3)->texture, 0, 0, 0), 0x7135u);
  // Without R5G6B5 the next format is taken; with no format at all the entry has no texture.
  adapterProfile().textureFormats = {D3DFMT_X1R5G5B5};
  m.createTexture(4, 1, 1, mixed.data(), 1, 1, 0);
  EXPECT_EQ(m.entry(4)->format, kFormatX1R5G5B5);
  // 0x12, 0x34 and 0x56 lose their low three bits and become 2, 6 and 10; the top bit stays 0.
  EXPECT_EQ(texel(m.entry(4)->texture, 0, 0, 0), (0x12u >> 3) << 10 | (0x34u >> 3) << 5 | (0x56u >> 3));
  adapterProfile().textureFormats.clear();
  m.createTexture(5, 1, 1, mixed.data(), 1, 1, 0);
  // The entry exists all the same, so callers must check its texture and not just the entry.
  EXPECT_EQ(m.entry(5)->format, kFormatNone16);
  EXPECT_EQ(m.entry(5)->texture, nullptr);
  *r->settingRef("T32") = 1;
  m.createTexture(6, 1, 1, mixed.data(), 1, 1, 0);
  // The format list is still empty; the setting decides which of the two "none" values is
  // recorded.
  EXPECT_EQ(m.entry(6)->format, kFormatNone32);
  m.updateTextureRect(6, 0, 0, 1, 1, mixed.data());  // no texture: left alone
  EXPECT_EQ(m.entry(6)->dirtyRects.count, 0);
}

TEST(TextureDither, ChannelsFollowTheTwoByTwoPatterns) {
  // In these cases n is the number of positions in the 2 x 2 pattern that round up to the next
  // step, a multiple of 8 for red and blue and of 4 for green. So 9 rises to 16 in one position of
  // four, and 253 would reach 256 and is held at 255.
  const struct {
    uint8_t value;
    bool five;             // red and blue step, else green
    uint8_t atParity[4];   // (0,0) (1,0) (0,1) (1,1)
  } kCases[] = {
      {13, true, {16, 16, 16, 16}},   // remainder 5, n = 4
      {9, true, {16, 9, 9, 9}},       // n = 1
      {10, true, {16, 10, 10, 16}},   // n = 2
      {11, true, {16, 11, 16, 16}},   // n = 3: all but (1, 0)
      {8, true, {8, 8, 8, 8}},        // n = 0
      {253, true, {255, 255, 255, 255}},  // clamped
      {6, false, {8, 6, 6, 8}},       // green: n = 2
      {7, false, {8, 7, 8, 8}},       // n = 3
  };
  for (const auto& c : kCases) {
    // Bit 0 of the cell is the column and bit 1 the row, matching the order of atParity.
    for (int32_t cell = 0; cell < 4; ++cell) {
      const int32_t x = cell & 1;
      const int32_t y = cell >> 1;
      // The even offsets 2 and 4 keep the parity, so the result must not change with them.
      const uint8_t got = c.five ? ditherChannel5(c.value, x + 2, y + 4) : ditherChannel6(c.value, x, y);
      EXPECT_EQ(got, c.atParity[cell]) << int(c.value) << " at " << x << "," << y;
    }
  }
}

TEST(TextureMips, LevelCountsAndTheBoxFilter) {
  // The chain ends when the shorter side reaches 1: 128 x 64 has seven levels, from 64 down to 1,
  // and 2 x 512 just two.
  EXPECT_EQ(mipLevelCount(256, 256), 9);
  EXPECT_EQ(mipLevelCount(128, 64), 7);
  EXPECT_EQ(mipLevelCount(2, 512), 2);
  EXPECT_EQ(mipLevelCount(1, 1), 1);

  // 2 x 2: the top and left neighbours fall back to the centre texel.
  const uint8_t square[2 * 2 * 3] = {100, 0, 8, 20, 255, 8, 40, 0, 8, 0, 0, 0};
  std::vector<uint8_t> half = downsampleMip(square, 2, 2, 3);
  ASSERT_EQ(half.size(), 3u);
  // The centre counts four times and its upper, lower, left and right neighbours once each: 400 +
  // 100 + 40 + 100 + 20 = 660, and 660 / 8 is 82 after truncation. The diagonal texel has no
  // weight.
  EXPECT_EQ(half[0], (4 * 100 + 100 + 40 + 100 + 20) / 8);
  EXPECT_EQ(half[1], 255 / 8);
  EXPECT_EQ(half[2], 8);

  // 4 x 2 with 4 bytes: the texel at (1, 0) of the half image reads columns 1..3.
  std::vector<uint8_t> wide(4 * 2 * 4, 0);
  for (int x = 0; x < 4; ++x) wide[x * 4] = uint8_t(10 * (x + 1));  // row 0 red: 10 20 30 40
  wide[(4 + 2) * 4] = 80;                                             // below (2, 0)
  half = downsampleMip(wide.data(), 4, 2, 4);
  ASSERT_EQ(half.size(), 8u);
  // The centre is column 2 of the source. With no row above, 30 stands in for the upper neighbour:
  // 120 + 30 + 80 + 20 + 40 = 290, which gives 36.
  EXPECT_EQ(half[4], (4 * 30 + 30 + 80 + 20 + 40) / 8);
}

TEST_F(TextureManagerTest, MipChainLevelsHoldTheFilteredImages) {
  const std::vector<uint8_t> picture =
      rgbaPicture(4, 4, [](int32_t x, int32_t y) { return uint32_t(16 * (x + 4 * y)) << 24 | 0xFF; });
  TextureManager& m = *r->textures;
  m.createTexture(8, 4, 4, picture.data(), 4, 4, kTextureMips);
  const TextureEntry* e = m.entry(8);
  ASSERT_NE(e->texture, nullptr);
  EXPECT_EQ(e->hasMips, 1);
  ASSERT_EQ(e->texture->GetLevelCount(), 3u);
  // Each level is filtered from the one before it, not from the full picture, so the expected
  // values are built in the same two steps.
  const std::vector<uint8_t> one = downsampleMip(picture.data(), 4, 4, 4);
  const std::vector<uint8_t> two = downsampleMip(one.data(), 2, 2, 4);
  EXPECT_EQ(texel(e->texture, 1, 1, 1) >> 16 & 0xFF, one[(1 * 2 + 1) * 4]);
  EXPECT_EQ(texel(e->texture, 2, 0, 0) >> 16 & 0xFF, two[0]);
  // The level count follows the texture's 128 x 64, not the 4 x 4 source it is enlarged from.
  m.createTexture(9, 128, 64, picture.data(), 4, 4, kTextureMips);
  EXPECT_EQ(m.entry(9)->texture->GetLevelCount(), 7u);
}

TEST_F(TextureManagerTest, ReplacingAndFreeingByGroup) {
  const std::vector<uint8_t> picture = rgbaPicture(1, 1, [](int32_t, int32_t) { return kRed; });
  TextureManager& m = *r->textures;
  m.createTexture(5, 1, 1, picture.data(), 1, 1, 0);
  IDirect3DTexture9* const first = m.entry(5)->texture;
  // The extra reference keeps the first texture alive after the manager lets go of it, so its
  // count can still be read.
  first->AddRef();
  m.createTexture(5, 1, 1, picture.data(), 1, 1, 0);
  EXPECT_EQ(d3d9RefCount(first), 1u);  // only the test's reference is left
  first->Release();
  // The second texture takes over id 5 without adding another entry.
  EXPECT_EQ(m.entries.count, 1);
  EXPECT_NE(m.entry(5)->texture, nullptr);

  // Group names are compared as text, not as pointers.
  char groupA[] = "A";
  m.setGroup("A");
  m.createTexture(10, 1, 1, picture.data(), 1, 1, 0);
  m.setGroup("B");
  m.createTexture(11, 1, 1, picture.data(), 1, 1, 0);
  // This array holds the same text as the literal at another address, so comparing pointers would
  // leave texture 10 in place.
  m.setGroup(groupA);
  EXPECT_EQ(m.group(), groupA);
  m.freeAll();
  EXPECT_FALSE(m.hasTexture(10));
  EXPECT_TRUE(m.hasTexture(11));
  EXPECT_TRUE(m.hasTexture(5));  // no group: kept while a group is set
  EXPECT_EQ(m.entries.count, 2);

  // With no group set, freeAll takes every entry: texture 11 of group B and texture 5, which has
  // no group.
  m.setGroup(nullptr);
  m.freeAll();
  EXPECT_EQ(m.entries.count, 0);
  EXPECT_FALSE(m.hasTexture(11));

  m.createTexture(12, 1, 1, picture.data(), 1, 1, 0);
  m.destroy();
  EXPECT_EQ(m.idTable, nullptr);
  EXPECT_EQ(m.entries.count, 0);
  // The id table was released by destroy, so creating a texture has to build it again.
  m.createTexture(12, 1, 1, picture.data(), 1, 1, 0);  // reusable
  EXPECT_TRUE(m.hasTexture(12));
}

TEST_F(TextureManagerTest, UpdateRectWritesRgbRecordsAndClips) {
  const std::vector<uint8_t> picture = rgbaPicture(8, 8, [](int32_t, int32_t) { return 0x000000FFu; });
  TextureManager& m = *r->textures;
  m.createTexture(2, 8, 8, picture.data(), 8, 8, 0);
  TextureEntry* e = m.entry(2);
  const uint8_t rgb[2 * 3] = {1, 2, 3, 4, 5, 6};
  // The source has three bytes per texel. Two texels from (3, 4) give a rectangle ending at column
  // 5 and row 5, both exclusive.
  m.updateTextureRect(2, 3, 4, 2, 1, rgb);
  ASSERT_EQ(e->dirtyRects.count, 1);
  EXPECT_EQ(asTuple(e->dirtyRects.head->payload), std::make_tuple(3, 4, 5, 5));
  EXPECT_EQ(texel(e->texture, 0, 3, 4), 0x00010203u);  // alpha 0 on the 32-bit formats
  EXPECT_EQ(texel(e->texture, 0, 4, 4), 0x00040506u);

  // A 3 x 3 block at (6, -1): only its part inside the texture is written.
  std::vector<uint8_t> block(3 * 3 * 3);
  // Every byte differs from the others, so a wrong row or column offset in the clipped copy
  // changes the colour read back.
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(10 + i);
  e->updateRect(6, -1, 3, 3, block.data());
  ASSERT_EQ(e->dirtyRects.count, 2);
  // Columns 6 to 8 are cut at the edge 8, and rows -1 to 1 start at 0. The list records the
  // clipped rectangle.
  EXPECT_EQ(asTuple(e->dirtyRects.tail->payload), std::make_tuple(6, 0, 8, 2));
  // Texel (6, 0) is block texel (0, 1), (7, 1) is block texel (1, 2).
  EXPECT_EQ(texel(e->texture, 0, 6, 0), uint32_t(block[9]) << 16 | uint32_t(block[10]) << 8 | block[11]);
  // Clipping must also skip source bytes. Rows are 9 bytes apart, so block texel (0, 1) starts at
  // byte 9 and (1, 2) at 2 * 9 + 3 = 21.
  EXPECT_EQ(texel(e->texture, 0, 7, 1), uint32_t(block[21]) << 16 | uint32_t(block[22]) << 8 | block[23]);
  // Wholly outside, or of no size: nothing.
  e->updateRect(8, 0, 2, 2, block.data());
  // Starts at -5 and is 5 wide, so it ends at column 0 exclusive and touches no texel.
  e->updateRect(-5, 2, 5, 1, block.data());
  e->updateRect(2, 2, 0, 1, block.data());
  EXPECT_EQ(e->dirtyRects.count, 2);
}

TEST_F(TextureManagerTest, DirtyRectanglesReachTheTextureAsOneUnion) {
  const std::vector<uint8_t> picture = rgbaPicture(64, 64, [](int32_t, int32_t) { return 0x000000FFu; });
  TextureManager& m = *r->textures;
  m.createTexture(1, 64, 64, picture.data(), 64, 64, 0);
  TextureEntry* e = m.entry(1);
  std::vector<uint8_t> rgb(32 * 32 * 3, 7);
  e->texture->dirtyRectCount = 0;  // forget what creation uploaded
  e->updateRect(0, 0, 16, 16, rgb.data());
  // Reaches column 32 + 16 = 48 and row 8 + 32 = 40, the far corner of the union below.
  e->updateRect(32, 8, 16, 32, rgb.data());
  EXPECT_EQ(e->texture->dirtyRectCount, 0u);  // locked without dirty tracking
  // Merges the recorded rectangles into one call on the texture and empties the list. Updates stay
  // unknown to Direct3D until this runs.
  m.addDirtyRects();
  EXPECT_EQ(e->dirtyRects.count, 0);
  ASSERT_EQ(e->texture->dirtyRectCount, 1u);
  // The union also covers columns 16 to 31, which neither update wrote.
  const RECT& u = e->texture->dirty;
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, 0);
  EXPECT_EQ(u.right, 48);
  EXPECT_EQ(u.bottom, 40);
  m.addDirtyRects();
  EXPECT_EQ(e->texture->dirtyRectCount, 1u);  // nothing new
}

}  // namespace
}  // namespace kro
