// The show's set-up on the global Renderer at the dialog's sizes, and the
// seconds thread counting presents on the virtual clock.
#include <gtest/gtest.h>

#include "demo/show_clock.h"
#include "demo/show_setup.h"
#include "foundation/math/math_globals.h"
#include "tests/demo/show_fixture.h"

namespace kro {
namespace {

using ShowSetupTest = ShowTest;

TEST_F(ShowSetupTest, TheRendererIsSetUpAsTheShowNeedsItAtEachSize) {
  const struct {
    int32_t width, height;
    float scale2dX, scale2dY, focal;
  } cases[] = {
      {640, 480, 0.625f, 0.625f, 480.0f},
      {800, 600, 0.78125f, 0.78125f, 600.0f},
      {1024, 768, 1.0f, 1.0f, 768.0f},
  };
  for (const auto& c : cases) {
    chosenWidth = c.width;
    chosenHeight = c.height;
    ASSERT_TRUE(setUpShow()) << c.width;
    EXPECT_EQ(renderer.displayWidth, c.width);
    EXPECT_EQ(renderer.displayHeight, c.height);
    EXPECT_EQ(scale2dX, c.scale2dX) << c.width;
    EXPECT_EQ(scale2dY, c.scale2dY) << c.width;
    EXPECT_EQ(renderer.focalLength, c.focal) << c.width;
    EXPECT_EQ(renderer.nearPlane, 0.1f);
    EXPECT_EQ(renderer.farPlane, 5000.0f);
    EXPECT_EQ(renderer.offscreenBaseSize, 1024);
    EXPECT_EQ(renderer.stencilEnabled, 1);
    // The requests of the state codes: mip chains, hardware vertex processing
    // when offered, five off-screen targets, the lit environment map.
    EXPECT_EQ(renderer.getSetting("X"), 1);
    EXPECT_EQ(renderer.getSetting("R"), 1);
    EXPECT_EQ(renderer.offscreenTargetCount, 5);
    EXPECT_EQ(renderer.getSetting("K"), 1);
    EXPECT_NE(renderer.targetTextures[1], nullptr) << "target 39";
    EXPECT_EQ(upVector.y, -1.0f);
    EXPECT_GE(startHour, 0);
    EXPECT_LE(startHour, 23);
  }
}

TEST_F(ShowSetupTest, TheSecondsThreadCountsTheVirtualClockUntilStopped) {
  setenv("KRO_CLOCK", "virtual:250", 1);
  testReadEnvironment();
  // The device's creation presented once; the thread starts after it.
  startSecondsThread();
  ASSERT_TRUE(testWaitForThreadsAsleep());
  for (int frame = 0; frame < 20; ++frame) {
    renderer.beginFrame();
    renderer.endFrame();
    renderer.present();
    ASSERT_TRUE(testWaitForThreadsAsleep());
  }
  const uint32_t counted = secondsElapsed.load();
  EXPECT_GE(counted, 4u);
  EXPECT_LE(counted, 5u);

  secondsThreadStop.store(1);
  testStepVirtualClock(1000);
  ASSERT_TRUE(testWaitForThreadsAsleep());
  const uint32_t stopped = secondsElapsed.load();
  testStepVirtualClock(3000);
  ASSERT_TRUE(testWaitForThreadsAsleep());
  EXPECT_EQ(secondsElapsed.load(), stopped);
  unsetenv("KRO_CLOCK");
  testReadEnvironment();
}

// Run first in its process (as ctest runs each test), so that no device exists yet.
TEST(ShowSetupWithoutDevice, TheShowGoesOnWithOneNotice) {
  if (renderer.device != nullptr) GTEST_SKIP() << "a device was made earlier in this process";
  setenv("KRO_VIDEO", "headless", 1);
  testReadEnvironment();
  d3d9Faults().createDirect3D = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(setUpShow());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "orvimanta: no Direct3D device; the show runs without pictures\n");
  d3d9RestoreDefaults();
  EXPECT_EQ(renderer.device, nullptr);
  // The screen values follow the Renderer's own display size.
  EXPECT_EQ(renderer.focalLength, 768.0f);
  EXPECT_EQ(scale2dX, 1.0f);
  EXPECT_EQ(renderer.farPlane, 5000.0f);
}

}  // namespace
}  // namespace kro
