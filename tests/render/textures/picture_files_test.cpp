// Pictures by base name: the order of extensions, names with and without a dot,
// failed decodes, long names, and the mirrored and flipped block copy.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/codecs/j2k.h"
#include "render/textures/picture_files.h"

namespace kro {
namespace {

// A 2 x 1 RGB PNG whose first red byte tells the files apart.
void writePng(const std::string& path, uint8_t tag) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const uint8_t row[6] = {tag, 1, 2, 3, 4, 5};
  png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A 3 x 2 JPEG 2000 picture (lossless) whose first red byte is tag.
void writeJ2k(const std::string& path, uint8_t tag) {
  std::vector<uint8_t> pixels(3 * 2 * 4, 90);
  pixels[0] = tag;
  const Image image{pixels.data(), 3, 2, 0, 0};
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(writeJ2kToStream(f, &image, 100), 0);
  std::fclose(f);
}

void writeText(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("not a picture", f);
  std::fclose(f);
}

class PictureFiles : public ::testing::Test {
 protected:
  // Tests run side by side in one folder: each works in a folder of its own.
  void SetUp() override {
    folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
  }
  std::string at(const char* name) const { return folder + "/" + name; }
  std::string folder;
  // Loads by name and returns the first red byte, or -1 when the load fails.
  static int firstRed(const std::string& name) { return firstRed(name.c_str()); }
  static int firstRed(const char* name) {
    Image image{};
    if (!loadImageByName(name, &image, 0)) return -1;
    const int red = image.pixels[0];
    std::free(image.pixels);
    return red;
  }
};

TEST_F(PictureFiles, ExtensionsAreTriedInOrder) {
  writeJ2k(at("page.j2k"), 30);
  EXPECT_EQ(firstRed(at("page")), 30);
  writeJ2k(at("page.jp2"), 20);
  EXPECT_EQ(firstRed(at("page")), 20);
  EXPECT_EQ(firstRed(at("page.png")), 20);  // the extension given is cut off
  writePng(at("page.png"), 10);
  EXPECT_EQ(firstRed(at("page.png")), 10);
  EXPECT_EQ(firstRed(at("page.j2k")), 10);
  EXPECT_EQ(firstRed(at("missing")), -1);
  EXPECT_TRUE(fileExists(at("page.png").c_str()));
  EXPECT_FALSE(fileExists(at("page.tga").c_str()));
}

TEST_F(PictureFiles, OnlyADotAfterTheFirstCharacterCuts) {
  writePng(".hidden.png", 40);
  EXPECT_EQ(firstRed(".hidden"), 40);
  writePng(at("a.b.png"), 50);
  EXPECT_EQ(firstRed(at("a.b.c")), 50);
  std::filesystem::remove(".hidden.png");
}

TEST_F(PictureFiles, AFileThatFailsToDecodeAnswersFalse) {
  writeText(at("bad.png"));
  writeJ2k(at("bad.jp2"), 60);
  uint8_t sentinel = 0;
  Image image{&sentinel, 7, 8, 0, 0};
  EXPECT_FALSE(loadImage(at("bad").c_str(), &image, 0));
  EXPECT_EQ(image.pixels, &sentinel);
  EXPECT_EQ(image.width, 7);
}

TEST_F(PictureFiles, NamesTooLongForThePathBufferAreRefused) {
  // Names of 507 and 508 characters: with ".png" the second reaches 512.
  const std::string deep = at(std::string(200, 'y').c_str()) + "/" + std::string(200, 'z');
  std::filesystem::create_directories(deep);
  const size_t nameLength = 508 - deep.size() - 1;
  const std::string tooLong = deep + "/" + std::string(nameLength, 'w');
  const std::string fits = deep + "/" + std::string(nameLength - 1, 'w');
  ASSERT_EQ(tooLong.size(), 508u);
  writePng(fits + ".png", 70);
  writePng(tooLong + ".png", 80);
  EXPECT_EQ(firstRed(fits), 70);
  EXPECT_EQ(firstRed(tooLong), -1);
  EXPECT_EQ(firstRed(std::string(600, 'x')), -1);
}

TEST(CopyImageBlock, MirrorAndFlipTurnTheBlockHalfRound) {
  // A 3 x 2 source; each pixel's first byte is 10 * y + x.
  std::vector<uint8_t> source(3 * 2 * 4, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) source[size_t(y * 3 + x) * 4] = uint8_t(10 * y + x);
  }
  struct Case {
    bool mirror;
    bool flip;
    uint8_t expected[6];
  };
  const Case cases[] = {{false, false, {0, 1, 2, 10, 11, 12}},
                        {true, false, {2, 1, 0, 12, 11, 10}},
                        {false, true, {10, 11, 12, 0, 1, 2}},
                        {true, true, {12, 11, 10, 2, 1, 0}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> dest(5 * 4 * 4, 99);
    copyImageBlock(dest.data(), 1, 2, source.data(), 0, 0, 3, 2, 5, 4, 3, 2, c.mirror, c.flip);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(dest[size_t((2 + y) * 5 + 1 + x) * 4], c.expected[y * 3 + x]) << c.mirror << c.flip;
      }
    }
    EXPECT_EQ(dest[0], 99);  // outside the block nothing changes
  }
}

}  // namespace
}  // namespace kro
