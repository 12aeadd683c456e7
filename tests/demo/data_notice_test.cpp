// The checked picture load: each way a picture can fail its user gives one
// notice line naming the file and leaves the caller's Image as it was.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "demo/data_notice.h"

namespace kro {
namespace {

void writePng(const char* path, int width, int height, bool grey) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
  const std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x80);
  ASSERT_NE(png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr), 0) << path;
}

class DataNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writePng("colour.png", 8, 8, false);
    writePng("grey.png", 8, 8, true);
    writePng("wide.png", 256, 128, false);
    std::ofstream("garbage.png") << "not a picture at all";
  }
};

TEST_F(DataNoticeTest, APictureThatDoesNotFitIsToldAndLeftAlone) {
  const struct {
    const char* path;
    PictureNeed need;
    const char* outcome;
  } cases[] = {
      {"absent.png", {4, 0, 0, 0}, "not found"},
      {"absent", {4, 0, 0, 0}, "not found"},
      {"garbage.png", {4, 0, 0, 0}, "cannot be decoded"},
      {"grey.png", {4, 0, 0, 0}, "grey where a colour picture is needed"},
      {"colour.png", {1, 0, 0, 0}, "colour where a grey picture is needed"},
      {"wide.png", {4, 1, 0, 0}, "256 x 128 where a square picture is needed"},
      {"colour.png", {4, 0, 1024, 768}, "8 x 8 where 1024 x 768 is needed"},
  };
  for (const auto& c : cases) {
    uint8_t sentinel = 0;
    const Image before{&sentinel, -7, -9, 3, 5};
    Image picture = before;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadCheckedPicture(c.path, 0, c.need, picture)) << c.path;
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, std::string("orvimanta: ") + c.path + ": " + c.outcome + "\n");
    EXPECT_EQ(std::memcmp(&picture, &before, sizeof picture), 0) << c.path;
  }
}

TEST_F(DataNoticeTest, AFittingPictureLoadsWithoutANotice) {
  const struct {
    const char* path;
    PictureNeed need;
    int32_t width, height, singleChannel;
  } cases[] = {
      {"colour.png", {4, 1, 8, 8}, 8, 8, 0},
      {"colour", {0, 0, 0, 0}, 8, 8, 0},  // by base name
      {"grey.png", {1, 1, 0, 0}, 8, 8, 1},
      {"wide.png", {4, 0, 256, 128}, 256, 128, 0},
  };
  for (const auto& c : cases) {
    Image picture{};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadCheckedPicture(c.path, 0, c.need, picture)) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.path;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.singleChannel, c.singleChannel);
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_EQ(picture.pixels[0], 0x80);
    std::free(picture.pixels);
  }
}

}  // namespace
}  // namespace kro
