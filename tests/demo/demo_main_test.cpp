// The built program run headless under the virtual clock: the demo main
// creates the device, its frames are captured, and Escape ends the run.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/program_path.h"

namespace kro {
namespace {

struct Picture {
  bool read = false;
  unsigned width = 0;
  unsigned height = 0;
  std::vector<png_byte> rgb;
};

Picture readPicture(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  picture.read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  picture.width = image.width;
  picture.height = image.height;
  return picture;
}

TEST(DemoMainTest, HeadlessRunShowsBlackFramesAndEndsOnEscape) {
  if (access(programPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << programPath();
  const std::string captures = "demo-frames";
  mkdir(captures.c_str(), 0755);
  // Each frame takes 17 ms of the virtual clock and the loop's 1 ms: Escape
  // at one second comes after well over ten frames.
  std::ofstream("demo.input") << "1000 keydown 27\n";
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY KRO_VIDEO=headless KRO_AUDIO=null KRO_INPUT=demo.input "
      "KRO_CLOCK=virtual:17 KRO_CAPTURE=" + captures + " KRO_CAPTURE_FRAMES=1,2,3,4,5,6,7,8,9,10 timeout 120 " +
      programPath() + " 2> demo.errors";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  for (int frame = 1; frame <= 10; ++frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/frame-%06d.png", captures.c_str(), frame);
    const Picture picture = readPicture(name);
    ASSERT_TRUE(picture.read) << name;
    EXPECT_EQ(picture.width, 1024u) << name;
    EXPECT_EQ(picture.height, 768u) << name;
    size_t lit = 0;
    for (const png_byte value : picture.rgb) lit += value != 0 ? 1 : 0;
    EXPECT_EQ(lit, 0u) << name;
  }
  // Only the frames asked for are written.
  EXPECT_NE(access((captures + "/frame-000011.png").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace kro
