// Every picture of the generated tree decodes with the show's readers as the
// kind the scenes expect, and carries what their effects look for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "foundation/codecs/j2k.h"
#include "foundation/codecs/png.h"
#include "render/textures/picture_files.h"
#include "tests/show/show_tree.h"

namespace kro::test {

// Decodes the generated pictures and checks their size, channel layout and pixel content. Most
// tests load through loadShowPng into a local Decoded and then walk its pixels; the mosaics ask
// loadPng for palette indices, and the caustics go through loadImageByName without an extension.
// The tests share only constants, so they can run in any order. Each load that must succeed is an
// ASSERT, because the checks after it read the pixels. fileBytes has external linkage, unlike the
// helpers below it, and gives an empty vector for a file that cannot be opened, so callers check
// the size before indexing.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Maps to two flags of the decoded image: kGrey expects singleChannel 1 and hasAlpha 0, kAlpha
// expects 0 and 1, kColour expects 0 for both.
enum class Kind { kColour, kAlpha, kGrey };

struct PictureCase {
  // Path below the show tree without ".png", which loadShowPng appends; it may hold a
  // subdirectory.
  const char* name;
  int32_t width;
  int32_t height;
  Kind kind;
};

// Sizes are exact, not minimums. The bouquet numbering skips tex6 on purpose: the test over this
// table also checks that tex6 does not load.
constexpr PictureCase kPictures[] = {
    {"code", 1024, 768, Kind::kColour},         {"page", 1024, 768, Kind::kColour},
    {"plantish", 1024, 768, Kind::kColour},     {"sndfront2", 256, 256, Kind::kColour},
    {"phong1", 256, 256, Kind::kColour},        {"phong3", 256, 256, Kind::kColour},
    {"liquid", 256, 256, Kind::kColour},        {"enviro2", 256, 256, Kind::kColour},
    {"texture_meta", 256, 256, Kind::kColour},  {"texture_fond", 256, 256, Kind::kColour},
    {"sida/tex0", 128, 128, Kind::kColour},     {"sida/tex1", 128, 128, Kind::kColour},
    {"sida/tex2", 128, 128, Kind::kColour},     {"sida/tex3", 128, 128, Kind::kColour},
    {"sida/tex4", 128, 128, Kind::kColour},     {"texinca", 256, 256, Kind::kColour},
    {"phong2", 256, 256, Kind::kColour},        {"phong4", 256, 256, Kind::kColour},
    {"phong5", 256, 256, Kind::kColour},        {"phongx", 256, 256, Kind::kColour},
    {"disk2", 256, 256, Kind::kColour},         {"disk3", 256, 256, Kind::kColour},
    {"enviro", 256, 256, Kind::kColour},        {"fishes_fond", 256, 256, Kind::kColour},
    {"rgb", 256, 256, Kind::kAlpha},            {"fond", 256, 256, Kind::kColour},
    {"tex", 256, 256, Kind::kColour},           {"bark", 256, 256, Kind::kColour},
    {"green", 256, 256, Kind::kColour},         {"synapse/texturex1", 256, 256, Kind::kColour},
    {"synapse/texturex2", 256, 256, Kind::kColour}, {"synapse/texturex3", 256, 256, Kind::kColour},
    {"synapse/texturex4", 256, 256, Kind::kColour}, {"synapse/phongx", 256, 256, Kind::kColour},
    {"fond2", 512, 512, Kind::kColour},         {"planet", 512, 256, Kind::kColour},
    {"bouquet/tex0", 128, 128, Kind::kColour},  {"bouquet/tex1", 128, 128, Kind::kColour},
    {"bouquet/tex2", 128, 128, Kind::kColour},  {"bouquet/tex3", 128, 128, Kind::kColour},
    {"bouquet/tex4", 128, 128, Kind::kColour},  {"bouquet/tex5", 128, 128, Kind::kColour},
    {"bouquet/tex7", 128, 64, Kind::kColour},   {"bouquet/tex8", 128, 128, Kind::kColour},
    {"toki", 256, 256, Kind::kAlpha},           {"paon", 256, 256, Kind::kAlpha},
    {"bulle", 64, 64, Kind::kAlpha},            {"etoile1", 64, 64, Kind::kAlpha},
    {"etoile2", 64, 64, Kind::kAlpha},          {"star", 64, 64, Kind::kAlpha},
    {"bumpinca", 256, 256, Kind::kGrey},        {"mosa", 256, 256, Kind::kGrey},
    {"toki_bump", 256, 256, Kind::kGrey},       {"bump", 256, 256, Kind::kGrey},
    {"synapse/bumpx1", 256, 256, Kind::kGrey},  {"synapse/bumpx2", 256, 256, Kind::kGrey},
    {"synapse/bumpx3", 256, 256, Kind::kGrey},  {"synapse/bumpx4", 256, 256, Kind::kGrey},
    {"lionne", 256, 256, Kind::kGrey},          {"lionne2", 256, 256, Kind::kGrey},
    {"galaxy", 256, 256, Kind::kGrey},
};

constexpr uint8_t kOpaque = 0;  // an alpha mode that keeps a picture's own alpha

bool loadShowPng(const std::string& name, Decoded* d, uint8_t mode = kOpaque) {
  return loadPng(showPath(name + ".png").c_str(), &d->image, mode);
}

TEST(ShowPictures, EveryPictureDecodesAsItsKindAndSize) {
  for (const PictureCase& c : kPictures) {
    Decoded d;
    // A picture that fails to load ends the whole test here, while a wrong size or kind is
    // recorded and the loop goes on to the next picture.
    ASSERT_TRUE(loadShowPng(c.name, &d)) << c.name;
    EXPECT_EQ(d.image.width, c.width) << c.name;
    EXPECT_EQ(d.image.height, c.height) << c.name;
    EXPECT_EQ(d.image.singleChannel, c.kind == Kind::kGrey ? 1 : 0) << c.name;
    EXPECT_EQ(d.image.hasAlpha, c.kind == Kind::kAlpha ? 1 : 0) << c.name;
  }
  Decoded missing;
  EXPECT_FALSE(loadShowPng("bouquet/tex6", &missing));
}

// HSL lightness on a 0 to 255 scale: the mean of the largest and smallest channel, rounded down.
// For example (200, 100, 50) gives (200 + 50) / 2 = 125, and pure red gives 127.
int32_t lightness(const uint8_t* p) { return (std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2; }

TEST(ShowPictures, CodeIsSmoothAndPageHasWhiteShapesAndNearBlackAreas) {
  Decoded code;
  ASSERT_TRUE(loadShowPng("code", &code));
  int32_t steepest = 0;
  // Both loops stop one short of the edge so that the neighbours at x + 1 and y + 1 stay inside
  // the picture.
  for (int32_t y = 0; y + 1 < code.image.height; ++y)
    for (int32_t x = 0; x + 1 < code.image.width; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        steepest = std::max(steepest, std::abs(code.at(x, y)[c] - code.at(x + 1, y)[c]));
        steepest = std::max(steepest, std::abs(code.at(x, y)[c] - code.at(x, y + 1)[c]));
      }
  // The limit holds per channel and per single pixel step: a change of 3 passes, a change of 4
  // fails.
  EXPECT_LE(steepest, 3);

  Decoded page;
  ASSERT_TRUE(loadShowPng("page", &page));
  int64_t white = 0, dark = 0, nearBlack = 0;
  for (int32_t y = 0; y < page.image.height; ++y)
    for (int32_t x = 0; x < page.image.width; ++x) {
      const int32_t l = lightness(page.at(x, y));
      // The three bands do not overlap and leave a gap: white is 200 and up, dark is 17 to 199,
      // near black is 0 to 8. Lightness 9 to 16 counts in none of them, so the counts need not add
      // up to the pixel total.
      white += l >= 200;
      dark += l < 200 && l > 16;
      nearBlack += l <= 8;
    }
  // At 1024 x 768 this is 786432, so white needs more than 39321 pixels, dark more than 262144 and
  // near black more than 15728.
  const int64_t all = int64_t{page.image.width} * page.image.height;
  EXPECT_GT(white, all / 20);
  EXPECT_GT(dark, all / 3);
  EXPECT_GT(nearBlack, all / 50);
}

// The zoom draws an exact black or white cell as a plain block: its picture
// has none, so that every cell shows a tile.
TEST(ShowPictures, PlantishHasNoExactBlackOrWhite) {
  Decoded d;
  ASSERT_TRUE(loadShowPng("plantish", &d));
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < d.image.height; ++y)
    for (int32_t x = 0; x < d.image.width; ++x) {
      const uint8_t* p = d.at(x, y);
      // The sum is 0 only when all three channels are 0, and 765 only when all three are 255, so
      // one comparison each rules out exact black and exact white.
      const int32_t sum = p[0] + p[1] + p[2];
      ASSERT_NE(sum, 0) << x << ", " << y;
      ASSERT_NE(sum, 3 * 255) << x << ", " << y;
      // Packs the channels into one key, so (1, 2, 3) becomes 0x010203; alpha is left out, and the
      // set's size is the number of distinct RGB colours.
      colours.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 1000u);
}

// The fishes scene draws rgb.png over the school: a frame of flat patches,
// opaque at the rim and clear in the middle, where the fish show.
TEST(ShowPictures, RgbIsAFrameOfFlatPatchesClearInTheMiddle) {
  Decoded d;
  ASSERT_TRUE(loadShowPng("rgb", &d));
  for (int32_t py = 0; py < 4; ++py)
    for (int32_t px = 0; px < 4; ++px) {
      // The 256 x 256 picture is a 4 x 4 grid of 64-pixel patches. The middle is the four patches
      // with both indices 1 or 2, pixels 64 to 191 each way; the other twelve form the rim.
      const bool middle = px > 0 && px < 3 && py > 0 && py < 3;
      const uint8_t* first = d.at(px * 64, py * 64);
      EXPECT_EQ(first[3], middle ? 0 : 255) << px << "," << py;
      for (int32_t y = py * 64; y < py * 64 + 64; ++y)
        for (int32_t x = px * 64; x < px * 64 + 64; ++x)
          ASSERT_TRUE(std::equal(first, first + 4, d.at(x, y))) << px << "," << py;
    }
}

TEST(ShowPictures, PaonAlphaSpansBothReferences) {
  Decoded d;
  ASSERT_TRUE(loadShowPng("paon", &d));
  // Each starts at the opposite end of the range, so the first pixel read sets both.
  int32_t low = 255, high = 0;
  for (int32_t y = 0; y < d.image.height; ++y)
    for (int32_t x = 0; x < d.image.width; ++x) {
      low = std::min<int32_t>(low, d.at(x, y)[3]);
      high = std::max<int32_t>(high, d.at(x, y)[3]);
    }
  EXPECT_LT(low, 64);
  EXPECT_GT(high, 160);
}

TEST(ShowPictures, GalaxyArmsCarryStarsAndDarkAreasStayLow) {
  Decoded d;
  ASSERT_TRUE(loadShowPng("galaxy", &d));
  // Galaxy is single channel, so the pixel count is also the byte count and pixels + all is the
  // end of the data.
  const int64_t all = int64_t{d.image.width} * d.image.height;
  // The brightest star is 128: its quad, drawn additively several times a
  // frame, leaves the scene its colours.
  EXPECT_EQ(*std::max_element(d.image.pixels, d.image.pixels + all), 128);
  EXPECT_GT(std::count_if(d.image.pixels, d.image.pixels + all, [](uint8_t v) { return v < 64; }), all / 4);
  EXPECT_GT(std::count_if(d.image.pixels, d.image.pixels + all, [](uint8_t v) { return v >= 64; }), 500);
  // Arms, not a disc: on a ring around the core the glow rises and falls several times.
  int32_t crossings = 0;
  bool bright = false;
  for (int32_t a = 0; a <= 360; ++a) {
    const double t = a * 3.141592653589793 / 180.0;
    const uint8_t v = d.at(128 + static_cast<int32_t>(60 * std::cos(t)), 128 + static_cast<int32_t>(60 * std::sin(t)))[0];
    // The first sample has no predecessor and only sets the state. Angles 0 and 360 both read
    // pixel (188, 128), so the ring closes and the count is even: each bright stretch adds one
    // rise and one fall, and 4 crossings mean at least two separate stretches.
    if (a > 0 && (v > 30) != bright) ++crossings;
    bright = v > 30;
  }
  EXPECT_GE(crossings, 4);
}

// Two different figures raised from a low ground with sharp rims, so that
// the lioness scene's lighting draws their outlines.
TEST(ShowPictures, LionneAndLionne2AreDifferentFiguresWithSharpRims) {
  Decoded a, b;
  ASSERT_TRUE(loadShowPng("lionne", &a));
  ASSERT_TRUE(loadShowPng("lionne2", &b));
  int64_t differing = 0;
  // Indexing by i relies on one byte per pixel. Only differences above 16 levels count, and more
  // than 3276 of the 65536 pixels must differ that much.
  for (int32_t i = 0; i < 256 * 256; ++i) differing += std::abs(a.image.pixels[i] - b.image.pixels[i]) > 16;
  EXPECT_GT(differing, 256 * 256 / 20);
  for (const Decoded* d : {&a, &b}) {
    int32_t raised = 0, steepest = 0, groundHighest = 0;
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) {
        const int32_t h = d->at(x, y)[0];
        raised += h > 100;
        // The ground is judged by the picture's outermost pixels, so a figure that reaches the
        // edge with a height of 60 or more fails.
        if (x == 0 || y == 0 || x == 255 || y == 255) groundHighest = std::max(groundHighest, h);
        if (x + 1 < 256) steepest = std::max(steepest, std::abs(h - d->at(x + 1, y)[0]));
      }
    EXPECT_LT(groundHighest, 60);
    EXPECT_GT(raised, 256 * 256 / 40);
    EXPECT_GE(steepest, 20);
  }
}

TEST(ShowPictures, MosaicsAreSeventeenEntryPalettesWithTheirBackground) {
  // Palette index of the background, in order: 1 for mosaic1, 0 for mosaic2 and mosaic3.
  const uint8_t backgrounds[] = {1, 0, 0};
  for (int32_t i = 0; i < 3; ++i) {
    const std::string name = "mosaic" + std::to_string(i + 1);
    Decoded d;
    // Palette index mode leaves one byte per pixel holding the index itself, which is why the
    // checks below address rows with a stride of 320.
    ASSERT_TRUE(loadPng(showPath(name + ".png").c_str(), &d.image, kPaletteIndexMode)) << name;
    EXPECT_EQ(d.image.width, 320);
    EXPECT_EQ(d.image.height, 240);
    const uint8_t* indices = d.image.pixels;
    // Seventeen entries means indices 0 to 16.
    EXPECT_LE(*std::max_element(indices, indices + 320 * 240), 16) << name;
    // The border is background all round; pieces lie inside it.
    for (int32_t x = 0; x < 320; ++x) {
      EXPECT_EQ(indices[x], backgrounds[i]) << name;
      EXPECT_EQ(indices[239 * 320 + x], backgrounds[i]) << name;
    }
    EXPECT_GT(std::count_if(indices, indices + 320 * 240, [&](uint8_t v) { return v != backgrounds[i]; }), 320 * 240 / 10);
    const std::vector<uint8_t> bytes = fileBytes(showPath(name + ".png"));
    // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes together. The
    // colour type sits at 8 + 8 + 9 = 25, and 3 means palette; the size check keeps that index in
    // range.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[25], 3) << "colour type";
  }
}

TEST(ShowPictures, CausticsLoadByBaseNameThroughAllThreeExtensions) {
  for (int32_t frame = 0; frame < 32; ++frame) {
    // Twelve bytes hold the longest 32-bit int, "-2147483648", with its terminator. Frames are
    // padded to two digits, so frame 3 loads as caust03.
    char number[12];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(frame));
    const std::string name = showPath("caustic/caust") + number;
    Decoded d;
    ASSERT_TRUE(loadImageByName(name.c_str(), &d.image, kOpaque)) << name;
    EXPECT_EQ(d.image.width, 128);
    EXPECT_EQ(d.image.height, 128);
    EXPECT_EQ(d.image.singleChannel, 0);
  }
  const std::string base = showPath("caustic/caust");
  // Rows are frames 29, 30 and 31, columns the extensions. Each of these frames exists under
  // exactly one extension, so a second file beside it fails the test too: it could hide which
  // format the load above used.
  const bool expected[][3] = {{true, false, false}, {false, true, false}, {false, false, true}};
  const char* frames[] = {"29", "30", "31"};
  const char* extensions[] = {".png", ".jp2", ".j2k"};
  for (int32_t f = 0; f < 3; ++f)
    for (int32_t e = 0; e < 3; ++e)
      EXPECT_EQ(fileExists((base + frames[f] + extensions[e]).c_str()), expected[f][e]) << frames[f] << extensions[e];
}

}  // namespace
}  // namespace kro::test
