/*
 * Checks the message queue from both ends: what posts, keys and mouse input put in, and what
 * PeekMessageA and GetMessageA give out. Two records are kept apart: drain collects queued
 * messages without dispatching them, while received holds what reached the window procedure
 * directly. The fixture resets the platform and opens one window, to which the simulated input
 * goes. Further tests cover input that falls due later on a virtual clock, the queue's limit, and
 * the life of windows and their classes.
 */
#include "platform/platform.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace kro {
namespace {

std::vector<MSG> received;

// Records first and then passes the message on, so the default handling still takes place; closing
// the window depends on it.
LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
  return DefWindowProcA(window, message, wParam, lParam);
}

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testResetPlatform();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = recordingProc;
    windowClass.lpszClassName = "queue";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // The class was registered as "queue" and is found as "QUEUE", since class names ignore case.
    window = CreateWindowExA(0, "QUEUE", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Drops whatever creating the window sent, so that tests can count messages from zero. This
    // has to stay last.
    received.clear();
  }

  // PeekMessageA returns true for WM_QUIT as well, unlike GetMessageA, so a quit is collected like
  // the rest and does not end the loop early.
  std::vector<MSG> drain() {
    std::vector<MSG> taken;
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) taken.push_back(message);
    return taken;
  }

  HWND window = nullptr;
};

TEST_F(MessageQueueTest, PeekWithoutRemovalLeavesTheMessage) {
  ASSERT_TRUE(PostMessageA(window, WM_USER, 1, 2));
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  // The second peek must find the same message again, and only the GetMessageA below takes it out.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_NE(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, WM_USER);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(message.lParam, 2);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, QuitComesAfterEverythingElse) {
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
  MSG message{};
  ASSERT_NE(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, WM_USER);
  // A return of 0 marks the quit, which comes last although it was requested first. Its wParam
  // carries the exit code 3, and taking it uses it up.
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, FiltersByWindowAndRange) {
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageA(window, WM_USER + 2, 0, 0));
  MSG message{};
  // The filter has to pass over the thread message, which was posted first but belongs to no
  // window.
  ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 2);
  // Only WM_USER + 1 is left, just below this range. The next call finds it because the upper
  // bound is inclusive.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER + 2, WM_USER + 5, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(DispatchMessageA(&message), 0);  // a thread message has no procedure
  EXPECT_TRUE(received.empty());
}

TEST_F(MessageQueueTest, KeysBecomeKeyAndSystemKeyMessages) {
  testPressKey('A');
  testKeyDown('B');
  testKeyDown('B');  // held: a repeat, merged into the waiting key-down
  testKeyDown(VK_MENU);
  testKeyDown(VK_F4);
  testKeyUp(VK_MENU);
  testKeyDown(VK_F10);
  const std::vector<MSG> taken = drain();
  struct Expected {
    UINT message;
    WPARAM key;
    LPARAM flags;
  };
  // The low 16 bits of lParam count the presses, so B held for two downs gives 2. A release
  // carries the repeat bit because the key was down before it. F10 is a system key even without
  // Alt, and so lacks the Alt bit.
  const Expected kExpected[] = {
      {WM_KEYDOWN, 'A', 1},
      {WM_KEYUP, 'A', 1 | KF_REPEAT_BIT | KF_UP_BIT},
      {WM_KEYDOWN, 'B', 2},
      {WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT},
      {WM_SYSKEYDOWN, VK_F4, 1 | KF_ALTDOWN_BIT},
      {WM_SYSKEYUP, VK_MENU, 1 | KF_ALTDOWN_BIT | KF_REPEAT_BIT | KF_UP_BIT},
      {WM_SYSKEYDOWN, VK_F10, 1},
  };
  ASSERT_EQ(taken.size(), sizeof kExpected / sizeof kExpected[0]);
  for (size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].hwnd, window);
    EXPECT_EQ(taken[i].message, kExpected[i].message) << i;
    EXPECT_EQ(taken[i].wParam, kExpected[i].key) << i;
    EXPECT_EQ(taken[i].lParam, kExpected[i].flags) << i;
    EXPECT_TRUE(TranslateMessage(&taken[i]));
  }
}

TEST_F(MessageQueueTest, MouseMovesMergeAndSendTheCursorMessage) {
  testMoveMouse(10, 20);
  testMoveMouse(30, 40);
  testWheel(1);
  testLeftButton(true);
  const std::vector<MSG> taken = drain();
  // Four inputs give three messages, as the two moves merge into one with the later position.
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(taken[0].lParam, MAKELPARAM(30, 40));
  EXPECT_EQ(taken[1].message, WM_MOUSEWHEEL);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[1].wParam), WHEEL_DELTA);
  EXPECT_EQ(taken[2].message, WM_LBUTTONDOWN);
  EXPECT_EQ(taken[2].wParam, MK_LBUTTON);
  // WM_SETCURSOR was sent, not posted: twice for the moves, once for the button.
  int cursorMessages = 0;
  for (const MSG& message : received) cursorMessages += message.message == WM_SETCURSOR ? 1 : 0;
  // Merging does not save cursor messages: each of the two moves sends its own, and the wheel step
  // sends none.
  EXPECT_EQ(cursorMessages, 3);
  POINT cursor{};
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, 30);
  EXPECT_EQ(cursor.y, 40);
}

TEST_F(MessageQueueTest, InputWaitsForItsTimeOnTheClock) {
  testSetPerformanceCounter(0);
  // The second argument is a delay on the virtual clock. At 19 the key is still hidden, and at
  // exactly 20 it is due.
  testKeyDown('A', 20);
  MSG message{};
  // Peeking does not move the clock forward; only the explicit steps below do.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  testStepVirtualClock(19);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  testStepVirtualClock(1);
  EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, GetMessageLetsTheVirtualClockRunUntilInputIsDue) {
  testSetPerformanceCounter(0);
  testKeyDown('A', 250);
  MSG message{};
  ASSERT_NE(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, WM_KEYDOWN);
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // The wait of 250 milliseconds moved the counter by 250 * 1000, so one millisecond is 1000
  // counts. GetMessageA advances the clock itself, so the test does not really wait.
  EXPECT_EQ(now.QuadPart, 250000);
}

TEST_F(MessageQueueTest, FullQueueRefusesMorePosts) {
  for (int i = 0; i < kMessageQueueLimit; ++i) ASSERT_TRUE(PostMessageA(window, WM_USER, i, 0));
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  // The refused post must leave no trace, so exactly the limit comes out.
  EXPECT_EQ(drain().size(), static_cast<size_t>(kMessageQueueLimit));
}

// One step of a hand: a key down or up, or a frame taking one message.
struct Step {
  // Only kDown and kUp use the key; the other kinds leave it 0. Each step is repeated as often as
  // times says.
  enum Kind { kDown, kUp, kAltDown, kMove, kTake } kind;
  int key;
  int times;
};

struct Waiting {
  UINT message;
  WPARAM key;
  LPARAM flags;
};

TEST_F(MessageQueueTest, AHeldKeysRepeatsMergeIntoItsWaitingKeyDown) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<Waiting> waiting;
  } kCases[] = {
      {"200 repeats, then the release",
       {{Step::kDown, 'A', 201}, {Step::kUp, 'A', 1}},
       {{WM_KEYDOWN, 'A', 201}, {WM_KEYUP, 'A', 1 | KF_REPEAT_BIT | KF_UP_BIT}}},
      {"the count holds at its 16 bits", {{Step::kDown, 'A', 70000}}, {{WM_KEYDOWN, 'A', 0xFFFF}}},
      {"repeats after the key-down was taken start one more",
       {{Step::kDown, 'A', 1}, {Step::kTake, 0, 1}, {Step::kDown, 'A', 3}},
       {{WM_KEYDOWN, 'A', 3 | KF_REPEAT_BIT}}},
      {"distinct presses stay apart",
       {{Step::kDown, 'A', 1}, {Step::kUp, 'A', 1}, {Step::kDown, 'A', 1}, {Step::kUp, 'A', 1}},
       {{WM_KEYDOWN, 'A', 1},
        {WM_KEYUP, 'A', 1 | KF_REPEAT_BIT | KF_UP_BIT},
        {WM_KEYDOWN, 'A', 1},
        {WM_KEYUP, 'A', 1 | KF_REPEAT_BIT | KF_UP_BIT}}},
      {"other messages between",
       {{Step::kDown, 'A', 1}, {Step::kMove, 0, 1}, {Step::kDown, 'B', 1}, {Step::kDown, 'A', 2}},
       {{WM_KEYDOWN, 'A', 3}, {WM_MOUSEMOVE, 0, 0}, {WM_KEYDOWN, 'B', 1}}},
      {"a repeat under Alt is a system key, not merged",
       {{Step::kDown, 'A', 1}, {Step::kAltDown, 0, 1}, {Step::kDown, 'A', 1}},
       {{WM_KEYDOWN, 'A', 1},
        {WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT},
        {WM_SYSKEYDOWN, 'A', 1 | KF_ALTDOWN_BIT | KF_REPEAT_BIT}}},
  };
  for (const auto& c : kCases) {
    SetUp();
    for (const Step& step : c.steps) {
      for (int i = 0; i < step.times; ++i) {
        if (step.kind == Step::kDown) testKeyDown(step.key);
        if (step.kind == Step::kUp) testKeyUp(step.key);
        if (step.kind == Step::kAltDown) testKeyDown(VK_MENU);
        if (step.kind == Step::kMove) testMoveMouse(1, 2);
        MSG taken{};
        // Taking the message out between two downs is what keeps the later repeats from merging
        // into it.
        if (step.kind == Step::kTake) {
          ASSERT_TRUE(PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE)) << c.name;
        }
      }
    }
    const std::vector<MSG> taken = drain();
    ASSERT_EQ(taken.size(), c.waiting.size()) << c.name;
    for (size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].message, c.waiting[i].message) << c.name << ", " << i;
      // The table holds only placeholders for the position of a move, so just its kind is
      // compared.
      if (taken[i].message == WM_MOUSEMOVE) continue;
      EXPECT_EQ(taken[i].wParam, c.waiting[i].key) << c.name << ", " << i;
      EXPECT_EQ(taken[i].lParam, c.waiting[i].flags) << c.name << ", " << i;
    }
  }
}

TEST_F(MessageQueueTest, AFullQueueStillTakesReleasesCloseAndQuitButNoNewPress) {
  testKeyDown('A');
  testLeftButton(true);
  testRightButton(true);
  // Emptying the queue leaves A and both buttons held with no key-down waiting, so the later
  // repeat of A has nothing to merge into.
  std::vector<MSG> taken = drain();
  ASSERT_EQ(taken.size(), 3u);
  for (int i = 0; i < kMessageQueueLimit; ++i) ASSERT_TRUE(PostMessageA(window, WM_USER, i, 0));
  // Refused at the limit: a new press, its release (nothing is down), a
  // repeat with no key-down waiting, a move, a wheel step.
  testPressKey('B');
  // Never released here, so that the end of the test can tell whether the refused press still
  // marked C as held.
  testKeyDown('C');
  testKeyDown('A');
  testMoveMouse(3, 4);
  testWheel(1);
  // Taken beyond it: what releases a held key or button, a close, the quit.
  testKeyUp('A');
  testLeftButton(false);
  testRightButton(false);
  EXPECT_TRUE(PostMessageA(window, WM_QUIT, 0, 0));
  testCloseRequest();
  taken = drain();  // the quit was posted at once, the input comes in here
  // The 5 extra messages are the quit, three releases and the close. Room for releases is needed
  // because a lost one would leave a key or button held for good.
  ASSERT_EQ(taken.size(), static_cast<size_t>(kMessageQueueLimit) + 5);
  const UINT kAfterTheLimit[] = {WM_QUIT, WM_KEYUP, WM_LBUTTONUP, WM_RBUTTONUP, WM_CLOSE};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(taken[kMessageQueueLimit + i].message, kAfterTheLimit[i]) << i;
  // The release is that of A. B's press was refused, so its release was dropped too.
  EXPECT_EQ(taken[kMessageQueueLimit + 1].wParam, WPARAM{'A'});
  // The refused press left nothing down: C goes down afresh, not as a repeat.
  testKeyDown('C');
  taken = drain();
  ASSERT_EQ(taken.size(), 1u);
  // A plain 1 means one press without the repeat bit.
  EXPECT_EQ(taken[0].lParam, 1);
}

TEST_F(MessageQueueTest, AFloodOfTapsAtTheLimitNeverGrowsTheQueuePastItsReserve) {
  for (int i = 0; i < kMessageQueueLimit; ++i) ASSERT_TRUE(PostMessageA(window, WM_USER, i, 0));
  for (int i = 0; i < 20000; ++i) {
    // Every press is refused here, so no release has anything to undo. If releases were queued
    // regardless, 20000 taps would grow the queue far beyond its limit.
    testPressKey('A' + i % 26);
    testLeftButton(i % 2 == 0);
  }
  EXPECT_EQ(drain().size(), static_cast<size_t>(kMessageQueueLimit));
}

TEST_F(MessageQueueTest, DestroyedWindowTakesNoMorePosts) {
  SendMessageA(window, WM_CLOSE, 0, 0);
  // The default handling of WM_CLOSE destroys the window, so one sent message produces a second,
  // WM_DESTROY.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].message, WM_DESTROY);
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
  // Input without a window waits instead of being lost.
  testKeyDown('A');
  MSG message{};
  // The key was pressed, but it becomes a message only when there is a window to receive it.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, ShowingActivatesOnce) {
  ShowWindow(window, SW_SHOWDEFAULT);
  ShowWindow(window, SW_SHOWDEFAULT);
  // Both messages come from the first call, the application's activation before the window's; the
  // second call adds nothing.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(received[1].message, WM_ACTIVATE);
  EXPECT_EQ(received[1].wParam, WA_ACTIVE);
}

TEST_F(MessageQueueTest, OneWindowAndKnownClassesOnly) {
  // Refused because the fixture's window is still open, although the class is known.
  EXPECT_EQ(CreateWindowExA(0, "queue", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  WNDCLASSA again{};
  again.lpszClassName = "Queue";
  EXPECT_EQ(RegisterClassA(&again), 0);
  // The window has to be closed first, so that the next refusal is due to the unknown class name
  // alone. The last call then shows that a class outlives its window.
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(CreateWindowExA(0, "other", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(CreateWindowExA(0, "queue", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MessageQueueTest, DesktopAndCursorHelpers) {
  RECT desktop{};
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  EXPECT_EQ(desktop.right, 1024);
  EXPECT_EQ(desktop.bottom, 768);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(SetCursorPos(7, 9));
  POINT point{};
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 7);
  EXPECT_TRUE(ScreenToClient(window, &point));
  EXPECT_FALSE(ScreenToClient(nullptr, &point));
  // The return value is the previous cursor, of which there was none; setting null hides the
  // cursor.
  EXPECT_EQ(SetCursor(nullptr), nullptr);
  EXPECT_TRUE(testCursorHidden());
}

}  // namespace
}  // namespace kro
