#include "platform/backend/capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

namespace kro {
namespace {

TEST(Capture, WritesTheFrameAsRgbPng) {
  // 3 x 2 frame with a pitch wider than the row.
  const uint32_t pixels[2][4] = {{0x00FF0000, 0x0000FF00, 0x000000FF, 0xDEADBEEF},
                                 {0xFF123456, 0x00FFFFFF, 0x00000000, 0xDEADBEEF}};
  ASSERT_TRUE(writeFramePng("frame.png", &pixels[0][0], 3, 2, 16));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, "frame.png"), 0);
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  const std::vector<uint8_t> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0x12, 0x34, 0x56, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(rgb, expected);
}

TEST(Capture, RefusesBadArgumentsAndUnwritablePaths) {
  const uint32_t pixel = 0;
  EXPECT_FALSE(writeFramePng("no_such_dir/frame.png", &pixel, 1, 1, 4));
  EXPECT_FALSE(writeFramePng("frame.png", nullptr, 1, 1, 4));
  EXPECT_FALSE(writeFramePng("frame.png", &pixel, 0, 1, 4));
  EXPECT_FALSE(writeFramePng("frame.png", &pixel, 2, 1, 4));  // pitch shorter than a row
}

}  // namespace
}  // namespace kro
