// The built program run headless under the virtual clock: the demo main
// creates the device, plays its sequence, and a key ends the run.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_path.h"
#include "tests/program_run.h"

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

// The show runs its sequence on the generated data until a key ends it: Escape
// ends the scene in progress with false, F12 makes the pump take the quit
// message, which ends the sequence too. Either way the run ends long before its
// tenth second, with exit code 0; frame 1 is the black frame of the device's
// creation.
TEST(DemoMainTest, TheSequenceEndsOnEscapeOrTheQuitMessage) {
  KRO_SKIP_WITHOUT_PROGRAM();
  ASSERT_TRUE(linkShowData());
  const struct {
    const char* name;
    int key;
  } cases[] = {{"escape", 27}, {"f12", 123}};
  for (const auto& c : cases) {
    const std::string captures = std::string("frames-") + c.name;
    mkdir(captures.c_str(), 0755);
    // 250 ms a frame: a key at one second comes after some four frames.
    std::ofstream(std::string(c.name) + ".input") << "1000 keydown " << c.key << "\n";
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY KRO_VIDEO=headless KRO_AUDIO=null ") +
                                "KRO_RESOLUTION=640x480 KRO_INPUT=" + c.name + ".input KRO_CLOCK=virtual:250 " +
                                "KRO_CAPTURE=" + captures + " KRO_CAPTURE_FRAMES=1,2,40 timeout 300 " + programPath() +
                                " 2> " + c.name + ".errors";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;

    const Picture first = readPicture(captures + "/frame-000001.png");
    ASSERT_TRUE(first.read) << c.name;
    EXPECT_EQ(first.width, 640u);
    EXPECT_EQ(first.height, 480u);
    size_t lit = 0;
    for (const png_byte value : first.rgb) lit += value != 0 ? 1 : 0;
    EXPECT_EQ(lit, 0u) << c.name;
    EXPECT_EQ(access((captures + "/frame-000002.png").c_str(), F_OK), 0) << c.name;
    // Frame 40 would come at about the tenth second.
    EXPECT_NE(access((captures + "/frame-000040.png").c_str(), F_OK), 0) << c.name;
    std::stringstream errors;
    errors << std::ifstream(std::string(c.name) + ".errors").rdbuf();
    EXPECT_FALSE(hasSanitizerReport(errors.str())) << c.name << "\n" << errors.str();
  }
}

// The frames the first row drew, from the line a headless run prints as the
// row ends ("tiges   50 frames in ..."); -1 without it.
int firstRowFrames(const std::string& output) {
  const size_t row = output.find("tiges");
  if (row == std::string::npos) return -1;
  return std::atoi(output.c_str() + row + 5);
}

std::string repeated(const std::string& line, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += line;
  return lines;
}

// Keys as a hand gives them, at 40 ms a frame: an F12 tap (pressed at the
// 50th frame, released a frame later) ends the show within a few frames
// whatever comes between its down and its up or before it, and a held arrow's
// repeats do not hold back the Escape pressed after its release.
TEST(DemoMainTest, TapsAndHeldKeysEndTheShowWithinAFewFramesOfTheKey) {
  KRO_SKIP_WITHOUT_PROGRAM();
  ASSERT_TRUE(linkShowData());
  const std::string f12Tap = "2000 keydown 123\n2040 keyup 123\n";
  const struct {
    const char* name;
    std::string script;
    int mostFrames;
  } cases[] = {
      {"F12 tap", f12Tap, 53},
      {"F12 tap, moves between", "2000 keydown 123\n2010 move 10 10\n2020 move 20 20\n2040 keyup 123\n", 53},
      {"F12 tap, a key between", "2000 keydown 123\n2010 keydown 65\n2020 keyup 65\n2040 keyup 123\n", 53},
      {"F12 tap after 200 repeats", repeated("1000 keydown 37\n", 200) + "1000 keyup 37\n" + f12Tap, 53},
      {"Escape after 200 repeats", repeated("1000 keydown 37\n", 200) + "1000 keyup 37\n1040 keydown 27\n", 28},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runHeadless(
        c.script, "KRO_VIDEO=headless KRO_CLOCK=virtual:40 KRO_RESOLUTION=640x480 KRO_AUDIO=null", 120);
    EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.errors;
    const int frames = firstRowFrames(run.output);
    EXPECT_GE(frames, 24) << c.name << "\n" << run.output;
    EXPECT_LE(frames, c.mostFrames) << c.name << "\n" << run.output;
    EXPECT_FALSE(hasSanitizerReport(run.errors)) << c.name << "\n" << run.errors;
  }
}

}  // namespace
}  // namespace kro
