/*
 * Checks the parsers that turn setting texts into values: a screen size, a clock step, a switch
 * and a choice of frames to capture. Each parser returns whether it accepts the text and hands the
 * value back through a pointer. The tables pair valid texts with near misses, and a refused text
 * must leave the result at its starting value.
 */
#include "platform/backend/environment.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

// The text has to match a size exactly: a well-formed but unlisted size is refused, and so is a
// listed one with a space added.
TEST(Environment, ResolutionTakesOnlyTheThreeSizes) {
  struct Case {
    const char* text;
    bool accepted;
    int width;
    int height;
  };
  const Case kCases[] = {
      {"640x480", true, 640, 480}, {"800x600", true, 800, 600}, {"1024x768", true, 1024, 768},
      {"1280x1024", false, 0, 0},  {"640 x 480", false, 0, 0},  {"640x480 ", false, 0, 0},
      {"", false, 0, 0},           {"x", false, 0, 0},
  };
  for (const Case& c : kCases) {
    int width = 0;
    int height = 0;
    EXPECT_EQ(parseResolution(c.text, &width, &height), c.accepted) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(height, c.height) << c.text;
  }
}

// The step must be all digits and lie between 1 and 1000000. The twenty-digit text exceeds 64 bits
// and has to be refused, not wrapped into range.
TEST(Environment, ClockNeedsVirtualAndADecimalStep) {
  struct Case {
    const char* text;
    bool accepted;
    int step;
  };
  // A step of 0 would hold show time still for good.
  const Case kCases[] = {{"virtual:17", true, 17},      {"virtual:1", true, 1},          {"virtual:1000000", true, 1000000},
                         {"virtual:0", false, 0},       {"virtual:00", false, 0},        {"virtual:1000001", false, 0},
                         {"virtual:", false, 0},        {"virtual:-5", false, 0},        {"virtual:1x", false, 0},
                         {"real", false, 0},            {"virtual:99999999999999999999", false, 0}};
  for (const Case& c : kCases) {
    int step = 0;
    EXPECT_EQ(parseClock(c.text, &step), c.accepted) << c.text;
    EXPECT_EQ(step, c.step) << c.text;
  }
}

TEST(Environment, StatsIsZeroOrOne) {
  const struct {
    const char* text;
    bool accepted;
    bool on;
  } kCases[] = {{"1", true, true}, {"0", true, false}, {"", false, false}, {"yes", false, false}, {"10", false, false}};
  for (const auto& c : kCases) {
    bool on = false;
    EXPECT_EQ(parseSwitch(c.text, &on), c.accepted) << c.text;
    EXPECT_EQ(on, c.on) << c.text;
  }
}

TEST(Environment, CaptureFramesListOrEvery) {
  CaptureFrames frames;
  ASSERT_TRUE(parseCaptureFrames("1,5,120", &frames));
  EXPECT_TRUE(frames.contains(1));
  EXPECT_TRUE(frames.contains(120));
  EXPECT_FALSE(frames.contains(2));
  ASSERT_TRUE(parseCaptureFrames("every:10", &frames));
  EXPECT_TRUE(frames.contains(10));
  EXPECT_TRUE(frames.contains(30));
  EXPECT_FALSE(frames.contains(11));
  // Frame numbers start at 1, so 0 is refused both as a frame and as an interval, and an empty
  // entry spoils the whole list.
  for (const char* bad : {"", "1,,2", "0", "every:0", "every:", "1,a", "-3", "1,"}) {
    CaptureFrames unchanged;
    // The 7 reveals a parser that writes its result before it has checked the whole text.
    unchanged.every = 7;
    EXPECT_FALSE(parseCaptureFrames(bad, &unchanged)) << bad;
    EXPECT_EQ(unchanged.every, 7) << bad;
  }
}

}  // namespace
}  // namespace kro
