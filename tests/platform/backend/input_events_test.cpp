#include "platform/backend/input_events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kro {
namespace {

TEST(InputEvents, ParsesEveryVerb) {
  struct Case {
    const char* line;
    int64_t atMs;
    InputKind kind;
    int a;
    int b;
  };
  const Case kCases[] = {
      {"0 keydown 27", 0, InputKind::KeyDown, 27, 0},   {"15 keyup 16\n", 15, InputKind::KeyUp, 16, 0},
      {"  200 move 10 -4", 200, InputKind::Move, 10, -4}, {"3 ldown", 3, InputKind::LeftDown, 0, 0},
      {"3 lup", 3, InputKind::LeftUp, 0, 0},             {"4 rdown\r\n", 4, InputKind::RightDown, 0, 0},
      {"4 rup", 4, InputKind::RightUp, 0, 0},            {"9 wheel +1", 9, InputKind::Wheel, 1, 0},
      {"9 wheel -1", 9, InputKind::Wheel, -1, 0},
  };
  for (const Case& c : kCases) {
    InputEvent event;
    bool comment = true;
    ASSERT_TRUE(parseInputLine(c.line, &event, &comment)) << c.line;
    EXPECT_FALSE(comment);
    EXPECT_EQ(event.atMs, c.atMs) << c.line;
    EXPECT_EQ(event.kind, c.kind) << c.line;
    EXPECT_EQ(event.a, c.a) << c.line;
    EXPECT_EQ(event.b, c.b) << c.line;
  }
}

TEST(InputEvents, RefusesMalformedLines) {
  for (const char* line : {"keydown 27", "0 keydown", "0 keydown 0", "0 keydown 255", "0 keydown 27 1",
                           "0 press 27", "0 wheel 0", "0 wheel 2", "-1 keydown 27", "0 move 1",
                           "0 ldown 1", "x keydown 27"}) {
    InputEvent event;
    bool comment = true;
    EXPECT_FALSE(parseInputLine(line, &event, &comment)) << line;
    EXPECT_FALSE(comment) << line;
  }
  for (const char* line : {"", "   \n", "# a comment"}) {
    InputEvent event;
    bool comment = false;
    EXPECT_FALSE(parseInputLine(line, &event, &comment));
    EXPECT_TRUE(comment) << line;
  }
}

TEST(InputEvents, ScriptIsAllOrNothing) {
  const std::string good = "script_good.txt";
  FILE* file = std::fopen(good.c_str(), "w");
  std::fputs("# start\n0 keydown 27\n\n50 keyup 27\n", file);
  std::fclose(file);
  std::vector<InputEvent> events;
  ASSERT_TRUE(loadInputScript(good.c_str(), &events));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].atMs, 50);

  const std::string bad = "script_bad.txt";
  file = std::fopen(bad.c_str(), "w");
  std::fputs("0 keydown 27\n10 jump\n", file);
  std::fclose(file);
  EXPECT_FALSE(loadInputScript(bad.c_str(), &events));
  EXPECT_EQ(events.size(), 2u);  // untouched
  EXPECT_FALSE(loadInputScript("no_such_script.txt", &events));
}

TEST(InputEvents, TakenInTimeOrderWhenDue) {
  clearInputEvents();
  queueInputEvent(InputEvent{30, InputKind::KeyDown, 2, 0});
  queueInputEvent(InputEvent{10, InputKind::KeyDown, 1, 0});
  queueInputEvent(InputEvent{30, InputKind::KeyDown, 3, 0});
  InputEvent event;
  EXPECT_FALSE(takeDueInputEvent(9, &event));
  ASSERT_TRUE(takeDueInputEvent(10, &event));
  EXPECT_EQ(event.a, 1);
  EXPECT_FALSE(takeDueInputEvent(29, &event));
  ASSERT_TRUE(takeDueInputEvent(100, &event));
  EXPECT_EQ(event.a, 2);  // equal times keep their order
  ASSERT_TRUE(takeDueInputEvent(100, &event));
  EXPECT_EQ(event.a, 3);
  EXPECT_FALSE(takeDueInputEvent(100, &event));
}

}  // namespace
}  // namespace kro
