// The fishes scene at the show's frame rate, a 17 ms clock step (one frame
// unit a frame): the school grows and circles near the middle of the view,
// where its fish are seen four, five and six seconds into the row (seconds 80
// to 82 of the show, the row's middle; the later frames, with thousands of
// fish, are left out for their cost). Each fish turns by a fixed angle a frame
// whatever the frame's time, so at coarse steps the school swims out of view:
// the whole-show run's half-second steps are not held to fish for that reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "demo/scene_fades.h"
#include "demo/scenes/fishes/fishes_scene.h"
#include "demo/show_clock.h"
#include "foundation/codecs/image.h"
#include "foundation/codecs/png.h"
#include "platform/backend/present.h"
#include "platform/testing.h"
#include "platform/win32/virtual_keys.h"
#include "tests/demo/scenes/scene_test.h"

namespace kro {
namespace {

constexpr uint32_t kSchoolRowStartSecond = 76;
constexpr int kShowFrameMs = 17;
constexpr const char* kSchoolFramesFolder = "school_frames";
// When the school is looked at, in seconds since the row's first frame.
constexpr int kSchoolLookSeconds[] = {4, 5, 6};
// Fish cover at least a fiftieth of the middle at each of those times (some
// 5 %, 9 % and 23 % with the generated tree).
constexpr double kLeastFishShare = 0.02;

// The share of the picture's middle 256 x 256 (the clear middle of the
// centred rgb.png) that shows fish. The generated water is green throughout
// with bright cyan glints and the fish skin violet: a pixel 32 levels bluer
// than green, with green below 160, is a fish.
double fishShareOfMiddle(const Image& frame) {
  int32_t fish = 0;
  int32_t all = 0;
  for (int32_t y = frame.height / 2 - 128; y < frame.height / 2 + 128; ++y) {
    for (int32_t x = frame.width / 2 - 128; x < frame.width / 2 + 128; ++x) {
      const uint8_t* const p = frame.pixels + (static_cast<size_t>(y) * frame.width + x) * 4;
      if (p[2] >= p[1] + 32 && p[1] < 160) ++fish;
      ++all;
    }
  }
  return static_cast<double>(fish) / all;
}

class FishesSchoolInView : public SceneTest {
 protected:
  void SetUp() override {
    setUpSmallScreenWithKeys();
    startFade(0, 0);
  }
  void TearDown() override {
    unsetenv("KRO_CAPTURE");
    unsetenv("KRO_CAPTURE_FRAMES");
    SceneTest::TearDown();
    restoreShowScreen();
    std::error_code error;
    std::filesystem::remove_all(kSchoolFramesFolder, error);
  }
};

TEST_F(FishesSchoolInView, AtTheShowsFrameRateTheSchoolStaysInTheMiddle) {
  setClockStep(kShowFrameMs);
  // The row's frame at `seconds`, counted by presents from its first frame.
  const int64_t firstFrame = presentedFrameCount() + 1;
  const auto frameAt = [firstFrame](int seconds) { return firstFrame + seconds * 1000 / kShowFrameMs; };
  std::string captured;
  for (const int seconds : kSchoolLookSeconds) {
    captured += (captured.empty() ? "" : ",") + std::to_string(frameAt(seconds));
  }
  setenv("KRO_CAPTURE", kSchoolFramesFolder, 1);
  setenv("KRO_CAPTURE_FRAMES", captured.c_str(), 1);
  testReadEnvironment();
  secondsElapsed.store(kSchoolRowStartSecond);
  // Space ends the row just after the last look.
  keyDownAfter(VK_SPACE, int64_t{kSchoolLookSeconds[std::size(kSchoolLookSeconds) - 1]} * 1000 + 100);
  ASSERT_TRUE(runFishesScene());
  for (const int seconds : kSchoolLookSeconds) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/frame-%06lld.png", kSchoolFramesFolder,
                  static_cast<long long>(frameAt(seconds)));
    Image frame{};
    ASSERT_TRUE(loadPng(path, &frame, 0)) << path;
    EXPECT_GE(fishShareOfMiddle(frame), kLeastFishShare) << seconds << " s into the row";
    std::free(frame.pixels);
  }
}

}  // namespace
}  // namespace kro
