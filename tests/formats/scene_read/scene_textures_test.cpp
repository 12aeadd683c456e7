// Material textures, bump maps and the extra block of a scene file: alpha,
// tone and gain rules, down-sampling, both picture formats and the writer's
// named entries, and the refusal of damaged entries.
#include <cstring>
#include <vector>

#include "foundation/codecs/png.h"
#include "formats/scene_read/scene_pictures.h"
#include "render/textures/texture_manager.h"
#include "tests/formats/scene_read/scene_section_fixture.h"

namespace kro {
namespace {

// Both marks stand where an entry otherwise has its material index. Valid indices end at 127, so
// neither can be mistaken for a material.
constexpr uint32_t kSceneTexturesEnd = 0xFFFFFFFF;
constexpr uint32_t kNamed = 0xFFFFFFFE;

// Bits 0 to 7 hold the alpha percentage, 8 to 15 the tone mode, and from bit 16 on come three
// gains of four bits each. lookWord(100, 3, 8, 4, 0) gives 0x00480364. Gains above 15 would spill
// into the next field.
uint32_t lookWord(uint32_t alphaPercent, uint32_t tone, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0) {
  return alphaPercent | tone << 8 | (r | g << 4 | b << 8) << 16;
}

// Texel (1, 1) is 16, 16, 100. From coordinate 16 on the products wrap in the byte, which the
// 32-texel pictures below do.
uint8_t gradient(int32_t x, int32_t y, int32_t c) { return static_cast<uint8_t>(c == 0 ? x * 16 : c == 1 ? y * 16 : 100); }
uint8_t withAlpha(int32_t x, int32_t y, int32_t c) { return c == 3 ? 77 : gradient(x, y, c); }
// Columns of alternating alpha, red rising with x, green with y.
uint8_t wide(int32_t x, int32_t y, int32_t c) {
  const uint8_t v[4] = {static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y), 9, static_cast<uint8_t>(x % 2 ? 100 : 200)};
  return v[c];
}
uint8_t heights(int32_t x, int32_t y, int32_t) { return static_cast<uint8_t>(x * 3 + y * 5); }

// Writes index, look word, picture size and picture, and returns the builder so that a name or the
// end mark can be chained on. The end mark is left to the caller, since one case needs a file
// without it.
SceneBytes& entry(SceneBytes& b, uint32_t t, uint32_t look, const std::vector<uint8_t>& picture) {
  return b.u32(t).u32(look).u32(static_cast<uint32_t>(picture.size())).raw(picture);
}

class Textures : public SceneSectionTest {
 protected:
  void SetUp() override {
    SceneSectionTest::SetUp();
    // The section reader runs without a header having been read, so the field is set by hand. The
    // base SetUp has to come first, as the World must exist.
    w->header.texturesPresent = 1;
  }
  const TextureEntry* texture(int32_t id) const { return r->textures->entry(id); }
};

TEST(SceneTones, TablesAtTheirPinnedPoints) {
  int32_t tables[3][256];
  buildToneTables(tables);
  struct Case {
    int mode;
    int32_t at128;
    int32_t at255;
  };
  // At 128 the result doubles from mode to mode, 16, 32, 64, while at 255 the three stay within
  // two steps of each other. Zero stays zero in each table.
  const Case kCases[] = {{0, 16, 255}, {1, 32, 253}, {2, 64, 254}};
  for (const Case& c : kCases) {
    EXPECT_EQ(tables[c.mode][128], c.at128) << c.mode;
    EXPECT_EQ(tables[c.mode][255], c.at255) << c.mode;
    EXPECT_EQ(tables[c.mode][0], 0) << c.mode;
  }
}

TEST(SceneTones, SecondCopyByMode) {
  int32_t tables[3][256];
  buildToneTables(tables);
  struct Case {
    uint32_t look;
    uint8_t in[4];
    uint8_t out[4];
  };
  // Tone 1 looks the colours up in its table, so 128 becomes 32 and 255 becomes 253. Tone 3
  // multiplies by gains in quarters: 100 * 8 / 4 = 200, and 200 * 1 / 4 = 50. 200 * 15 / 4 = 750
  // is held at 255. The fourth byte, alpha, passes unchanged in each row.
  const Case kCases[] = {
      {lookWord(100, 1), {128, 255, 0, 60}, {32, 253, 0, 60}},
      {lookWord(100, 3, 8, 4, 0), {100, 100, 100, 7}, {200, 100, 0, 7}},
      {lookWord(100, 3, 15, 8, 1), {200, 200, 200, 7}, {255, 255, 50, 7}},
      // Modes past the gains copy the texel.
      {lookWord(100, 4), {128, 255, 0, 60}, {128, 255, 0, 60}},
      {lookWord(100, 200), {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : kCases) {
    uint8_t out[4]{};
    toneMapTexels(c.in, out, 1, c.look, tables);
    EXPECT_EQ(std::memcmp(out, c.out, 4), 0) << std::hex << c.look << " " << int(out[0]) << "," << int(out[1])
                                             << "," << int(out[2]) << "," << int(out[3]);
  }
}

TEST_F(Textures, AlphaPercentOfAnRgbPicture) {
  struct Case {
    uint32_t percent;
    uint8_t alpha;
    int32_t format;
  };
  // The picture has no alpha, so the percentage supplies it: 255 * 50 / 100 is 127.5, cut to 127.
  // Only full opacity allows the format without alpha.
  const Case kCases[] = {{100, 255, kFormatX8R8G8B8}, {50, 127, kFormatA8R8G8B8}, {0, 0, kFormatA8R8G8B8}};
  for (const Case& c : kCases) {
    SceneBytes b;
    entry(b, 3, lookWord(c.percent, 1), pngFile(4, 4, 3, gradient)).u32(kSceneTexturesEnd);
    ASSERT_TRUE(read(b, readMaterialTextures)) << c.percent;
    EXPECT_EQ(consumed, static_cast<long>(b.size()));
    const MaterialImage& m = w->materialTextures[3];
    EXPECT_EQ(m.used, 1u);
    EXPECT_EQ(m.width, 4);
    EXPECT_EQ(m.pictureValue, 0u);
    // Texel 5 of a picture four wide is (1, 1), whose red is 16.
    EXPECT_EQ(m.pixels[4 * 5 + 0], 16);
    EXPECT_EQ(m.pixels[4 * 5 + 3], c.alpha) << c.percent;
    EXPECT_EQ(pictureAlpha, c.alpha);
    ASSERT_NE(texture(3), nullptr);
    // A material fills two texture entries, at its index and 512 above it, and both must follow
    // the same alpha rule.
    ASSERT_NE(texture(3 + 512), nullptr);
    EXPECT_EQ(texture(3)->format, c.format) << c.percent;
    EXPECT_EQ(texture(3 + 512)->format, c.format) << c.percent;
    // The file's own picture bytes are kept beside the decoded pixels: PNG data in storedData,
    // JPEG 2000 data in storedData2.
    EXPECT_NE(m.storedData, nullptr);
    EXPECT_EQ(m.storedData2, nullptr);
    w->freeAll();
  }
}

TEST_F(Textures, OwnAlphaKindsAndTheMaterialAlphaOverride) {
  w->header.texturesPresent = 2;  // entries carry a material kind
  const std::vector<uint8_t> picture = pngFile(4, 4, 4, withAlpha);
  SceneBytes b;
  // The kind sits between the index and the look word, which is why entry() can't be used here.
  b.u32(5).u32(2).u32(lookWord(100, 0)).u32(static_cast<uint32_t>(picture.size())).raw(picture).u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(b, readMaterialTextures));
  const MaterialImage& m = w->materialTextures[5];
  EXPECT_EQ(m.kind, 2u);
  EXPECT_EQ(m.pictureValue, 1u);
  // The look word says 100 percent, but a picture with its own alpha keeps it.
  EXPECT_EQ(m.pixels[3], 77);  // its own alpha
  EXPECT_EQ(texture(5)->format, kFormatA8R8G8B8);
  EXPECT_EQ(texture(5 + 512)->format, kFormatA8R8G8B8);
  w->freeAll();
  // The override takes the low byte of the material's alpha, and alpha formats.
  w->forceMaterialAlpha = 1;
  w->materialAlpha[5] = 300;
  ASSERT_TRUE(read(b, readMaterialTextures));
  // 300 & 0xFF is 44: the value is cut to its low byte, not held at 255, and it replaces the
  // picture's own 77.
  EXPECT_EQ(w->materialTextures[5].pixels[3], 300 & 0xFF);
  EXPECT_EQ(texture(5)->format, kFormatA8R8G8B8);
}

TEST_F(Textures, DownsamplingAveragesTwoByTwoTexelsAlphaToo) {
  in.flags = kLoadDownsample;
  SceneBytes b;
  // At 512 x 128 only the width is above 256, so the result is 256 x 128. Each texel still
  // averages two columns and two rows, because the rows are paired without being halved. The 200 x
  // 100 picture is small enough to stay as it is.
  entry(b, 0, lookWord(100, 0), pngFile(512, 128, 4, wide));
  entry(b, 1, lookWord(100, 0), pngFile(200, 100, 4, wide)).u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(b, readMaterialTextures));
  const MaterialImage& m = w->materialTextures[0];
  ASSERT_EQ(m.width, 256);
  ASSERT_EQ(m.height, 128);
  // Red averages 80 and 81 to 80.5, cut to 80; green 10 and 11 to 10. Alpha mixes 200 from the
  // even column with 100 from the odd one, giving 150.
  const uint8_t* t = m.pixels + 4 * (10 * 256 + 40);  // from (80, 10) .. (81, 11)
  EXPECT_EQ(t[0], 80);
  EXPECT_EQ(t[1], 10);
  EXPECT_EQ(t[3], 150);
  t = m.pixels + 4 * (127 * 256 + 40);  // the last row pairs with itself
  EXPECT_EQ(t[1], 127);
  EXPECT_EQ(texture(0)->width, 256);
  const MaterialImage& kept = w->materialTextures[1];
  EXPECT_EQ(kept.width, 200);
  EXPECT_EQ(kept.height, 100);
  // Column 9 is odd and still has its alpha of 100; any averaging would have made it 150.
  EXPECT_EQ(kept.pixels[4 * (7 * 200 + 9) + 3], 100);
}

TEST_F(Textures, JpegTwoThousandAndTheWritersNamedEntries) {
  const std::vector<uint8_t> j2k = j2kStream(8, 8, 3, gradient);
  ASSERT_FALSE(j2k.empty());
  w->header.picturesJpeg2000 = 1;
  SceneBytes b;
  entry(b, 2, lookWord(100, 0), j2k).u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(b, readMaterialTextures));
  EXPECT_EQ(consumed, static_cast<long>(b.size()));
  EXPECT_EQ(w->materialTextures[2].storedData, nullptr);
  EXPECT_EQ(w->materialTextures[2].storedSize2, j2k.size());
  // Texel 9 of a picture eight wide is (1, 1) with green 16. The exact match relies on the test
  // stream being lossless.
  EXPECT_EQ(w->materialTextures[2].pixels[4 * 9 + 1], 16);
  w->freeAll();

  // Marker -2: index, look word, size, picture, name; the picture says its format.
  w->header.picturesJpeg2000 = 0;
  SceneBytes named;
  // The mark goes in front of a normal entry and the name behind it. A reader that missed the name
  // would take its characters for the next index.
  entry(named.u32(kNamed), 6, lookWord(100, 0), pngFile(4, 4, 3, gradient)).text("wall.png");
  entry(named.u32(kNamed), 7, lookWord(100, 0), j2k).text("floor.jp2").u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(named, readMaterialTextures));
  EXPECT_EQ(consumed, static_cast<long>(named.size()));
  EXPECT_NE(w->materialTextures[6].storedData, nullptr);
  EXPECT_NE(w->materialTextures[7].storedData2, nullptr);
  EXPECT_EQ(w->materialTextures[7].pixels[4 * 9 + 1], 16);
}

// The second picture, 8 x 2, has as many texels as the first, 4 x 4, so the sizes must come from
// the new entry and not just the pixels. The first image and its textures have to be released on
// the way.
TEST_F(Textures, ALaterEntryOfAMaterialWins) {
  SceneBytes b;
  entry(b, 4, lookWord(100, 0), pngFile(4, 4, 3, gradient));
  entry(b, 4, lookWord(100, 0), pngFile(8, 2, 3, gradient)).u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(b, readMaterialTextures));
  EXPECT_EQ(w->materialTextures[4].width, 8);
  EXPECT_EQ(texture(4)->width, 8);
}

TEST_F(Textures, DamagedEntriesAreRefused) {
  SceneBytes good;
  // Index 127 is the last one allowed, so the good file tests the bound from the inside while the
  // first damaged one, 128, tests it from the outside.
  entry(good, 127, lookWord(100, 0), pngFile(4, 4, 3, gradient)).u32(kSceneTexturesEnd);
  std::vector<uint8_t> garbage = pngFile(4, 4, 3, gradient);
  // Twenty bytes end inside the first chunk of a PNG: the signature is intact, but the picture
  // can't be decoded.
  garbage.resize(20);
  struct Case {
    const char* what;
    SceneBytes bytes;
  };
  SceneBytes index128, grey, undecodable, pastFile, noEnd;
  entry(index128, 128, lookWord(100, 0), pngFile(4, 4, 3, gradient)).u32(kSceneTexturesEnd);
  entry(grey, 1, lookWord(100, 0), pngFile(4, 4, 1, gradient)).u32(kSceneTexturesEnd);
  entry(undecodable, 1, lookWord(100, 0), garbage).u32(kSceneTexturesEnd);
  // States 1,000 bytes of picture where only 10 follow.
  pastFile.u32(1).u32(lookWord(100, 0)).u32(1000).zeros(10);
  entry(noEnd, 1, lookWord(100, 0), pngFile(4, 4, 3, gradient));
  const Case kCases[] = {{"index 128", index128},
                         {"grey picture", grey},
                         {"picture that does not decode", undecodable},
                         {"picture past the file", pastFile},
                         {"no end mark", noEnd}};
  for (const Case& c : kCases) expectRefusedThenRecovers(c.bytes, good, readMaterialTextures, c.what);
  // Appended materials move by the merge base, and 127 + 1 is outside.
  in.mergeBase = 1;
  EXPECT_FALSE(read(good, readMaterialTextures));
}

class BumpMaps : public SceneSectionTest {
 protected:
  void SetUp() override {
    SceneSectionTest::SetUp();
    w->header.bumpMapsPresent = 1;
  }
};

std::vector<uint8_t> heightBytes(int32_t wd, int32_t ht) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < ht; ++y) {
    for (int32_t x = 0; x < wd; ++x) out.push_back(heights(x, y, 0));
  }
  return out;
}

TEST_F(BumpMaps, RawPackedAndJpegTwoThousandHeights) {
  struct Case {
    const char* what;
    uint32_t packMode;
    uint8_t jpeg2000;
    int32_t side;
  };
  // The pack mode decides first, so raw heights stay raw even with the JPEG 2000 byte set. That
  // last row uses 32 texels because a 16-texel JPEG 2000 map is dropped, as the next test shows.
  const Case kCases[] = {{"raw", 0, 0, 4}, {"raw, JPEG 2000 byte set", 0, 1, 4}, {"packed", 1, 0, 4},
                         {"JPEG 2000", 1, 1, 32}};
  for (const Case& c : kCases) {
    w->header.packMode = c.packMode;
    w->header.picturesJpeg2000 = c.jpeg2000;
    SceneBytes b;
    b.u32(9).u32(c.side).u32(c.side);
    const std::vector<uint8_t> h = heightBytes(c.side, c.side);
    if (c.packMode == 0) {
      b.raw(h);
    } else if (c.jpeg2000 == 0) {
      b.deltaPacked(h);
    } else {
      const std::vector<uint8_t> stream = j2kStream(c.side, c.side, 1, heights);
      b.u32(static_cast<uint32_t>(stream.size())).raw(stream);
    }
    b.u32(kSceneTexturesEnd);
    ASSERT_TRUE(read(b, readBumpMaps)) << c.what;
    EXPECT_EQ(consumed, static_cast<long>(b.size())) << c.what;
    const MaterialImage& m = w->materialBumpMaps[9];
    EXPECT_EQ(m.used, 1u);
    EXPECT_EQ(m.width, c.side);
    ASSERT_NE(m.pixels, nullptr);
    // Each form has to give back the same heights to the byte, the JPEG 2000 one included.
    EXPECT_EQ(std::memcmp(m.pixels, h.data(), h.size()), 0) << c.what;
    // Normal maps take the texture ids from 128 on, so material 9 has 137.
    EXPECT_NE(r->textures->entry(128 + 9), nullptr) << c.what;  // its normal map
    w->freeAll();
  }
}

TEST_F(BumpMaps, SmallJpegTwoThousandMapsAreDropped) {
  w->header.packMode = 1;
  w->header.picturesJpeg2000 = 1;
  SceneBytes b;
  // The one byte of data is no JPEG 2000 stream. The map must be skipped by its stated size
  // without being decoded, and reading must go on to the end mark.
  b.u32(9).u32(16).u32(16).u32(1).u8(1).u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(b, readBumpMaps));
  EXPECT_EQ(consumed, static_cast<long>(b.size()));
  EXPECT_EQ(w->materialBumpMaps[9].used, 0u);
  EXPECT_EQ(w->materialBumpMaps[9].pixels, nullptr);
  EXPECT_EQ(r->textures->entry(128 + 9), nullptr);
}

TEST_F(BumpMaps, DownsampledTo256) {
  in.flags = kLoadDownsample;
  SceneBytes b;
  b.u32(1).u32(512).u32(128);
  std::vector<uint8_t> h(512 * 128);
  for (int32_t y = 0; y < 128; ++y) {
    // Each pair of columns holds 30 and 10, so each halved texel becomes 20 wherever it lies. Only
    // the width passes 256, and the height stays 128.
    for (int32_t x = 0; x < 512; ++x) h[y * 512 + x] = static_cast<uint8_t>(x % 2 ? 10 : 30);
  }
  b.raw(h).u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(b, readBumpMaps));
  const MaterialImage& m = w->materialBumpMaps[1];
  EXPECT_EQ(m.width, 256);
  EXPECT_EQ(m.height, 128);
  EXPECT_EQ(m.pixels[5 * 256 + 7], 20);
}

TEST_F(BumpMaps, DamagedMapsAreRefused) {
  SceneBytes good;
  good.u32(2).u32(2).u32(2).raw({1, 2, 3, 4}).u32(kSceneTexturesEnd);
  const std::vector<uint8_t> colour = j2kStream(32, 32, 3, gradient);
  const std::vector<uint8_t> grey = j2kStream(32, 32, 1, heights);
  struct Case {
    const char* what;
    uint32_t packMode;
    uint8_t jpeg2000;
    SceneBytes bytes;
  };
  // Most of these maps carry data that is valid by itself but disagrees with the stated size: 32 x
  // 32 against 64 x 32, or 8 heights against 3 x 3. For the huge one, 65,536 * 65,536 is 2^32,
  // which wraps to 0 in 32 bits, so the count has to be compared in a wider type.
  SceneBytes index128, zero, pastFile, colourMap, wrongSize, wrongRaw, huge;
  index128.u32(128).u32(2).u32(2).raw({1, 2, 3, 4}).u32(kSceneTexturesEnd);
  zero.u32(2).u32(0).u32(2).u32(kSceneTexturesEnd);
  pastFile.u32(2).u32(100).u32(100).zeros(50);
  colourMap.u32(2).u32(32).u32(32).u32(static_cast<uint32_t>(colour.size())).raw(colour).u32(kSceneTexturesEnd);
  wrongSize.u32(2).u32(64).u32(32).u32(static_cast<uint32_t>(grey.size())).raw(grey).u32(kSceneTexturesEnd);
  wrongRaw.u32(2).u32(3).u32(3).deltaPacked(heightBytes(2, 4)).u32(kSceneTexturesEnd);
  huge.u32(2).u32(65536).u32(65536).deltaPacked(heightBytes(2, 4)).u32(kSceneTexturesEnd);
  const Case kCases[] = {{"index 128", 0, 0, index128},
                         {"width 0", 0, 0, zero},
                         {"heights past the file", 0, 0, pastFile},
                         {"JPEG 2000 map of three components", 1, 1, colourMap},
                         {"JPEG 2000 map of another size", 1, 1, wrongSize},
                         {"packed heights of another size", 1, 0, wrongRaw},
                         {"65,536 x 65,536 heights", 1, 0, huge}};
  for (const Case& c : kCases) {
    w->header.packMode = c.packMode;
    w->header.picturesJpeg2000 = c.jpeg2000;
    EXPECT_FALSE(read(c.bytes, readBumpMaps)) << c.what;
    w->freeAll();
  }
  // The good map holds raw heights and would be misread under the pack mode of the last case, so
  // both fields go back to 0 before the recovery is checked.
  w->header.packMode = 0;
  w->header.picturesJpeg2000 = 0;
  expectRefusedThenRecovers(index128, good, readBumpMaps, "index 128, then a good map");
}

TEST_F(BumpMaps, ExtraBlockSizesInReverseOrder) {
  w->header.extraBlockPresent = 1;
  const std::vector<uint8_t> data = heightBytes(10, 3);
  const std::vector<uint8_t> packed = rawDeflate(byteDelta(data));
  SceneBytes b;
  // Here the raw size comes first and the packed size second, while a packed block of the scene
  // file starts with the packed size. The bytes are delta coded before they are deflated, so
  // reading undoes the two steps in the opposite order.
  b.u32(static_cast<uint32_t>(data.size())).u32(static_cast<uint32_t>(packed.size())).raw(packed);
  ASSERT_TRUE(read(b, readExtraBlock));
  ASSERT_NE(w->extraBlock, nullptr);
  EXPECT_EQ(std::memcmp(w->extraBlock, data.data(), data.size()), 0);
  SceneBytes wrong;
  wrong.u32(static_cast<uint32_t>(data.size()) + 1).u32(static_cast<uint32_t>(packed.size())).raw(packed);
  expectRefusedThenRecovers(wrong, b, readExtraBlock, "raw size one too many");
}

TEST_F(BumpMaps, SkipTexturesReadsNoMaterialSection) {
  w->header.texturesPresent = 1;
  w->header.extraBlockPresent = 1;
  in.skipTextures = true;
  SceneBytes b;
  // Two end marks: an empty texture section and an empty bump map section. When textures are
  // skipped neither is touched, and the extra block is not looked for even though the header
  // announces it.
  b.u32(kSceneTexturesEnd).u32(kSceneTexturesEnd);
  ASSERT_TRUE(read(b, readMaterialSections));
  EXPECT_EQ(consumed, 0);
  in.skipTextures = false;
  // The bytes hold no extra block, so its mark is cleared before the sections are read for real;
  // the two end marks then account for the 8 bytes.
  w->header.extraBlockPresent = 0;
  ASSERT_TRUE(read(b, readMaterialSections));
  EXPECT_EQ(consumed, 8);
  EXPECT_EQ(w->cacheState, 1);
}

}  // namespace
}  // namespace kro
