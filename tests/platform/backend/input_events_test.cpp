/*
 * Checks how scripted input becomes timed events: a text line is parsed into one event, a script
 * file is loaded as a list of events, and a queue hands events out once their time has come. The
 * parser reports blank and comment lines through a separate flag, so a caller can tell them from
 * errors. The queue lives outside the tests as shared state, so the test that uses it empties it
 * first.
 */
#include "platform/backend/input_events.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/pipe_release.h"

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
  // The lines also vary in layout: leading blanks, a trailing LF or CRLF, and an explicit plus
  // sign on the wheel step must not change the result. Verbs without arguments must leave a and b
  // at 0.
  const Case kCases[] = {
      {"0 keydown 27", 0, InputKind::KeyDown, 27, 0},   {"15 keyup 16\n", 15, InputKind::KeyUp, 16, 0},
      {"  200 move 10 -4", 200, InputKind::Move, 10, -4}, {"3 ldown", 3, InputKind::LeftDown, 0, 0},
      {"3 lup", 3, InputKind::LeftUp, 0, 0},             {"4 rdown\r\n", 4, InputKind::RightDown, 0, 0},
      {"4 rup", 4, InputKind::RightUp, 0, 0},            {"9 wheel +1", 9, InputKind::Wheel, 1, 0},
      {"9 wheel -1", 9, InputKind::Wheel, -1, 0},
  };
  for (const Case& c : kCases) {
    InputEvent event;
    // Starts as true so that the check below proves the parser clears the flag for an event line.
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
  // Covers a missing time, missing, surplus or out-of-range arguments, an unknown verb, and a
  // negative or non-numeric time. Key codes 0 and 255 are refused, and so are wheel steps other
  // than +1 and -1.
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
    // Starts as false, the opposite of the loop above, because here the parser has to set it.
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
  // Four lines give two events: the comment and the blank line are skipped without failing the
  // load.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].atMs, 50);

  const std::string bad = "script_bad.txt";
  file = std::fopen(bad.c_str(), "w");
  std::fputs("0 keydown 27\n10 jump\n", file);
  std::fclose(file);
  // The first line of this script is valid, so a loader that appended while reading would leave
  // three events.
  EXPECT_FALSE(loadInputScript(bad.c_str(), &events));
  EXPECT_EQ(events.size(), 2u);  // untouched
  EXPECT_FALSE(loadInputScript("no_such_script.txt", &events));
}

// Only a regular file is a script: anything else is refused at once with the
// reason, the events held before kept. A pipe never holds the program up.
TEST(InputEvents, ScriptThatIsNoRegularFileIsRefusedWithTheReason) {
  // The process id keeps these names apart from those of another run in the same folder, where
  // mkfifo, mkdir and symlink would fail on an existing name.
  const std::string own = "input_" + std::to_string(getpid()) + "_";
  ASSERT_EQ(mkfifo((own + "pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((own + "folder").c_str(), 0755), 0);
  // A link that points to itself can never be resolved, which gives the "too many levels" reason.
  ASSERT_EQ(symlink((own + "loop").c_str(), (own + "loop").c_str()), 0);
  struct Case {
    std::string path;
    const char* reason;
  } const kCases[] = {
      {own + "pipe", "not a regular file"},
      {own + "folder", "a folder"},
      {own + "loop", "too many levels of symbolic links"},
      {own + "absent", "not found"},
  };
  for (const Case& c : kCases) {
    // One default event stands for the script held before, so a cleared or extended list shows in
    // the size check.
    std::vector<InputEvent> events(1);
    bool loaded = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(returnsWithoutWaitingOn(c.path, [&] { loaded = loadInputScript(c.path.c_str(), &events); }))
        << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvimanta: KRO_INPUT=" + c.path + " cannot be read (" + c.reason + "); no scripted input\n");
    EXPECT_FALSE(loaded) << c.path;
    EXPECT_EQ(events.size(), 1u) << c.path;
  }
  std::remove((own + "pipe").c_str());
  std::remove((own + "loop").c_str());
  rmdir((own + "folder").c_str());
}

// The null device is how a run says "no script": it stays an empty one.
TEST(InputEvents, NullDeviceIsAnEmptyScript) {
  std::vector<InputEvent> events(1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(loadInputScript("/dev/null", &events));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(events.empty());
}

TEST(InputEvents, TakenInTimeOrderWhenDue) {
  clearInputEvents();
  queueInputEvent(InputEvent{30, InputKind::KeyDown, 2, 0});
  queueInputEvent(InputEvent{10, InputKind::KeyDown, 1, 0});
  queueInputEvent(InputEvent{30, InputKind::KeyDown, 3, 0});
  InputEvent event;
  EXPECT_FALSE(takeDueInputEvent(9, &event));
  // An event is due at its exact time: 9 is too early for the event at 10, while 10 takes it.
  ASSERT_TRUE(takeDueInputEvent(10, &event));
  EXPECT_EQ(event.a, 1);
  EXPECT_FALSE(takeDueInputEvent(29, &event));
  // Both remaining events are due at 100, yet a call hands out just one, so the second needs
  // another call.
  ASSERT_TRUE(takeDueInputEvent(100, &event));
  EXPECT_EQ(event.a, 2);  // equal times keep their order
  ASSERT_TRUE(takeDueInputEvent(100, &event));
  EXPECT_EQ(event.a, 3);
  EXPECT_FALSE(takeDueInputEvent(100, &event));
}

}  // namespace
}  // namespace kro
