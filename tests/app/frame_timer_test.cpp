/*
 * Drives the frame timer from a counter set by hand, where a delta is the milliseconds since the
 * last reading times 0.05882353.
 */
#include "app/frame_timer.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

TEST(FrameTimer, SeventeenMillisecondsAreOneUnit) {
  testSetPerformanceCounter(0);
  startFrameTimer();
  EXPECT_EQ(timerFrequency, 1000000);
  testSetPerformanceCounter(17000);
  EXPECT_EQ(frameDelta(), 17.0 * static_cast<double>(0.05882353f));
  EXPECT_EQ(frameDelta(), 0.0);  // same tick
  testStepVirtualClock(34);
  EXPECT_EQ(frameDelta(), 34.0 * static_cast<double>(0.05882353f));
}

TEST(FrameTimer, ReadsTheFrequencyWhenNeverStarted) {
  // With the frequency zeroed and no start, 17000 ticks must still count as 17 ms.
  timerFrequency = 0;
  timerPrevious = 0;
  testSetPerformanceCounter(17000);
  EXPECT_EQ(frameDelta(), 17.0 * static_cast<double>(0.05882353f));
}

}  // namespace
}  // namespace kro
