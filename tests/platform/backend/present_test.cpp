#include "platform/backend/present.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/backend/audio_output.h"
#include "tests/platform/backend/file_size_limit.h"
#include "platform/run_outputs.h"
#include "platform/testing.h"
#include "platform/win32/threads.h"

namespace kro {
namespace {

std::string captureName(const std::string& dir, int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", frame);
  return dir + name;
}

bool captured(const std::string& dir, int64_t frame) { return access(captureName(dir, frame).c_str(), R_OK) == 0; }

int64_t counterNow() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Sets the controls, reads them again and starts the virtual clock at 0.
class PresentTest : public ::testing::Test {
 protected:
  void use(const char* captureDir, const char* frames, const char* clock) {
    setenv("KRO_VIDEO", "headless", 1);
    setenv("KRO_CAPTURE", captureDir, 1);
    if (frames != nullptr)
      setenv("KRO_CAPTURE_FRAMES", frames, 1);
    else
      unsetenv("KRO_CAPTURE_FRAMES");
    setenv("KRO_CLOCK", clock, 1);
    testReadEnvironment();
    testSetPerformanceCounter(0);
  }
  void TearDown() override {
    unsetenv("KRO_CAPTURE");
    unsetenv("KRO_CAPTURE_FRAMES");
    unsetenv("KRO_CLOCK");
    testReadEnvironment();
  }
};

TEST_F(PresentTest, WritesTheChosenFramesAndStepsTheVirtualClock) {
  ASSERT_EQ(mkdir("shots", 0755), 0);
  const int64_t first = presentedFrameCount() + 1;
  const std::string chosen = std::to_string(first + 1) + "," + std::to_string(first + 3);
  use("shots", chosen.c_str(), "virtual:17");

  const uint32_t pixels[2][3] = {{0x00FF0000, 0x0000FF00, 0xDEADBEEF}, {0x000000FF, 0x00FFFFFF, 0xDEADBEEF}};
  for (int frame = 0; frame < 4; ++frame) presentFrame(&pixels[0][0], 2, 2, 12);
  EXPECT_EQ(presentedFrameCount(), first + 3);
  EXPECT_FALSE(captured("shots", first));
  EXPECT_TRUE(captured("shots", first + 1));
  EXPECT_FALSE(captured("shots", first + 2));
  EXPECT_TRUE(captured("shots", first + 3));
  EXPECT_EQ(counterNow(), 4 * 17000);  // 17 ms a frame at 1 MHz

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, captureName("shots", first + 1).c_str()), 0);
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 2u);
  png_image_free(&image);

  // Nothing to show (the window is gone): only the clock moves on.
  presentFrame(nullptr, 0, 0, 0);
  EXPECT_EQ(counterNow(), 5 * 17000);
}

TEST_F(PresentTest, EveryNthFrameAndAZeroStep) {
  ASSERT_EQ(mkdir("every", 0755), 0);
  use("every", "every:2", "virtual:0");
  const int64_t first = presentedFrameCount() + 1;
  const uint32_t pixel = 0x00123456;
  for (int frame = 0; frame < 4; ++frame) presentFrame(&pixel, 1, 1, 4);
  for (int64_t frame = first; frame < first + 4; ++frame) {
    EXPECT_EQ(captured("every", frame), frame % 2 == 0) << frame;
  }
  EXPECT_EQ(counterNow(), 0);
}

TEST_F(PresentTest, AMissingFolderIsMadeAndEveryFrameIsCapturedByDefault) {
  use("made/with/parents", nullptr, "virtual:17");
  const int64_t first = presentedFrameCount() + 1;
  const uint32_t pixel = 0x00123456;
  for (int frame = 0; frame < 3; ++frame) presentFrame(&pixel, 1, 1, 4);
  for (int64_t frame = first; frame < first + 3; ++frame) EXPECT_TRUE(captured("made/with/parents", frame)) << frame;
}

TEST_F(PresentTest, AFolderThatCannotBeMadeIsToldOnceAndTheFramesGoOn) {
  std::ofstream("plain_file") << "not a folder";
  testReadEnvironment();  // the first reading, without the setting, is behind us
  ::testing::internal::CaptureStderr();
  use("plain_file/shots", "every:1", "virtual:17");
  const uint32_t pixel = 0;
  for (int frame = 0; frame < 3; ++frame) presentFrame(&pixel, 1, 1, 4);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors,
            "orvimanta: KRO_CAPTURE=plain_file/shots cannot be written (Not a directory); no frames captured\n");
  EXPECT_EQ(counterNow(), 3 * 17000);
}

TEST_F(PresentTest, FramesThatCannotBeWrittenAreToldOnce) {
  use("vanishing", "every:1", "virtual:17");
  ASSERT_EQ(rmdir("vanishing"), 0);  // made when the settings were read
  const int64_t first = presentedFrameCount() + 1;
  const uint32_t pixel = 0;
  ::testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3; ++frame) presentFrame(&pixel, 1, 1, 4);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "orvimanta: cannot write " + captureName("vanishing", first) +
                        " (No such file or directory); no more frames captured\n");
}

// A disk that fills up during the run: the frame being written is told once
// in our own line, its cut-off file is removed and capture stops there, even
// once there is room again.
TEST_F(PresentTest, AFrameCutOffByAFullDiskIsRemovedAndCaptureStops) {
  use("full", "every:1", "virtual:17");
  const int64_t first = presentedFrameCount() + 1;
  const std::vector<uint32_t> frame = noiseFrame(64);
  ::testing::internal::CaptureStderr();
  {
    const FileSizeLimit nearlyFull(1024);
    for (int n = 0; n < 3; ++n) presentFrame(frame.data(), 64, 64, 64 * 4);
  }
  presentFrame(frame.data(), 64, 64, 64 * 4);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "orvimanta: cannot write " + captureName("full", first) +
                        " (File too large); no more frames captured\n");
  EXPECT_TRUE(std::filesystem::is_empty("full"));
  EXPECT_EQ(counterNow(), 4 * 17000);
}

// A mistyped choice of frames captures none, and says so only when there is
// a capture folder to say it of.
TEST_F(PresentTest, RefusedCaptureFramesCaptureNothing) {
  const struct {
    const char* folder;
    const char* notice;
  } kCases[] = {
      {"typo", "orvimanta: KRO_CAPTURE_FRAMES=evry:5 refused (N,M,... or every:N); no frames captured\n"},
      {"", "orvimanta: KRO_CAPTURE_FRAMES=evry:5 refused (N,M,... or every:N)\n"},
  };
  testReadEnvironment();  // the first reading, without the setting, is behind us
  for (const auto& c : kCases) {
    ::testing::internal::CaptureStderr();
    use(c.folder, "evry:5", "virtual:17");
    const uint32_t pixel = 0;
    for (int frame = 0; frame < 5; ++frame) presentFrame(&pixel, 1, 1, 4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.notice) << c.folder;
    EXPECT_EQ(runOutputs().captureFolder, "") << c.folder;
  }
  EXPECT_FALSE(std::filesystem::exists("typo"));
}

TEST_F(PresentTest, AFrameSpanCountsFramesTheirTimeAndTheLongestWait) {
  use("spans", "999999", "virtual:17");
  takeFrameSpan();  // the span starts at 0 ms
  const uint32_t pixel = 0;
  presentFrame(&pixel, 1, 1, 4);  // at 0 ms, no wait
  presentFrame(&pixel, 1, 1, 4);  // at 17 ms
  testStepVirtualClock(100);      // a sleep between two frames
  presentFrame(&pixel, 1, 1, 4);  // at 134 ms
  const FrameSpan span = takeFrameSpan();
  EXPECT_EQ(span.frames, 3);
  EXPECT_DOUBLE_EQ(span.milliseconds, 151.0);
  EXPECT_DOUBLE_EQ(span.slowestMilliseconds, 117.0);
  // The next span starts where this one ended: a first frame after a long
  // load is a long wait.
  testStepVirtualClock(400);
  presentFrame(&pixel, 1, 1, 4);
  const FrameSpan next = takeFrameSpan();
  EXPECT_EQ(next.frames, 1);
  EXPECT_DOUBLE_EQ(next.milliseconds, 417.0);
  EXPECT_DOUBLE_EQ(next.slowestMilliseconds, 400.0);
  const FrameSpan empty = takeFrameSpan();
  EXPECT_EQ(empty.frames, 0);
  EXPECT_DOUBLE_EQ(empty.slowestMilliseconds, 0.0);
}

TEST_F(PresentTest, RunOutputsTellTheCaptureFolderAndTheRowLines) {
  // Headless, the row lines come even when KRO_STATS says no.
  setenv("KRO_STATS", "0", 1);
  use("outputs", nullptr, "virtual:17");
  // No sound file: an output opened as null forgets the file an earlier test wrote.
  testSetAudioOutput("null");
  audioOutputOpen();
  audioOutputClose();
  const RunOutputs outputs = runOutputs();
  unsetenv("KRO_STATS");
  EXPECT_TRUE(outputs.headless);
  EXPECT_TRUE(outputs.rowLines);
  EXPECT_TRUE(outputs.virtualClock);
  EXPECT_EQ(outputs.captureFolder, "outputs");
  EXPECT_EQ(outputs.soundFile, "");
}

// The wall-clock waits of a span's last frames, on a virtual clock too: a
// real pause shows in the frame after it, and only the last kKeptFrameWaits
// are kept.
TEST_F(PresentTest, AFrameSpanKeepsTheWallClockWaitsOfItsLastFrames) {
  use("", nullptr, "virtual:17");
  takeFrameSpan();
  const uint32_t pixel = 0;
  presentFrame(&pixel, 1, 1, 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  presentFrame(&pixel, 1, 1, 4);
  const FrameSpan two = takeFrameSpan();
  ASSERT_EQ(two.lastWallMilliseconds.size(), 2u);
  EXPECT_GE(two.lastWallMilliseconds[1], 30.0);
  for (int frame = 0; frame < kKeptFrameWaits + 5; ++frame) {
    if (frame == kKeptFrameWaits + 4) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    presentFrame(&pixel, 1, 1, 4);
  }
  const FrameSpan many = takeFrameSpan();
  EXPECT_EQ(many.frames, kKeptFrameWaits + 5);
  ASSERT_EQ(many.lastWallMilliseconds.size(), static_cast<size_t>(kKeptFrameWaits));
  EXPECT_GE(many.lastWallMilliseconds.back(), 30.0);  // the last frame's, oldest first
  EXPECT_TRUE(takeFrameSpan().lastWallMilliseconds.empty());
}

}  // namespace
}  // namespace kro
