#include "platform/backend/capture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/backend/file_size_limit.h"

namespace kro {
namespace {

TEST(Capture, WritesTheFrameAsRgbPng) {
  // 3 x 2 frame with a pitch wider than the row.
  const uint32_t pixels[2][4] = {{0x00FF0000, 0x0000FF00, 0x000000FF, 0xDEADBEEF},
                                 {0xFF123456, 0x00FFFFFF, 0x00000000, 0xDEADBEEF}};
  std::string why;
  ASSERT_TRUE(writeFramePng("frame.png", &pixels[0][0], 3, 2, 16, &why)) << why;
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
  std::string why;
  EXPECT_FALSE(writeFramePng("no_such_dir/frame.png", &pixel, 1, 1, 4, &why));
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_FALSE(writeFramePng("frame.png", nullptr, 1, 1, 4, &why));
  EXPECT_FALSE(writeFramePng("frame.png", &pixel, 0, 1, 4, &why));
  EXPECT_FALSE(writeFramePng("frame.png", &pixel, 2, 1, 4, &why));  // pitch shorter than a row
  // A folder in the frame's place: the whole picture written beside it is not kept.
  ASSERT_TRUE(std::filesystem::create_directory("taken.png"));
  EXPECT_FALSE(writeFramePng("taken.png", &pixel, 1, 1, 4, &why));
  EXPECT_EQ(why, "Is a directory");
  EXPECT_NE(access("taken.png.part", F_OK), 0);
}

// Writes that stop part way, as on a full disk: whether libpng meets the
// failure or the last flush at close does, the reason is the system's, libpng
// prints nothing, and no cut-off file is left.
TEST(Capture, AWriteCutOffLeavesNoFileAndTellsWhy) {
  const std::vector<uint32_t> frame = noiseFrame(64);
  std::string why;
  ASSERT_TRUE(writeFramePng("whole.png", frame.data(), 64, 64, 64 * 4, &why)) << why;
  const auto whole = static_cast<rlim_t>(std::filesystem::file_size("whole.png"));
  for (const rlim_t room : {rlim_t{0}, rlim_t{100}, rlim_t{1024}, whole / 2, whole - 1}) {
    why.clear();
    ::testing::internal::CaptureStderr();
    bool written = true;
    {
      const FileSizeLimit nearlyFull(room);
      written = writeFramePng("cut.png", frame.data(), 64, 64, 64 * 4, &why);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << room;
    EXPECT_FALSE(written) << room;
    EXPECT_EQ(why, "File too large") << room;
    EXPECT_NE(access("cut.png", F_OK), 0) << room;
    EXPECT_NE(access("cut.png.part", F_OK), 0) << room;
  }
}

}  // namespace
}  // namespace kro
