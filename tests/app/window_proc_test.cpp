/*
 * Posts keyboard, mouse and window events to a window served by windowProc, pumps them and checks
 * what was noted. The test helpers queue events, each pumpMessage call stands for one frame, and
 * pumpAll repeats it until the queue is drained; the assertions then read the shared inputState
 * and lastMessage. Events have to be queued before the pump that should see them. Tests that loop
 * over cases call SetUp again for each one, so that a key left down or a quit already taken does
 * not reach the next case.
 */
#include "app/app.h"
#include "platform/platform.h"
#include "shell_fixture.h"

#include <vector>

namespace kro {
namespace {

class WindowProcTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "test";
    // Windows refuses a second registration of the same class name in a process, and the case
    // loops come here repeatedly, so ShellTest::SetUp has to run first.
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // A popup without a frame at 0, 0 has the same client and screen coordinates, so the mouse
    // tests can compare positions without an offset.
    window = CreateWindowExA(0, "test", "test", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }

  // Pumps until the queue is empty or the quit is taken, as frames would.
  void pumpAll() {
    MSG message{};
    // The peek leaves the message in place for pumpMessage to take. It is needed because
    // pumpMessage also answers true on an empty queue, so its answer alone would never end the
    // loop.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && pumpMessage()) {
    }
  }

  HWND window = nullptr;
};

// One key-down under the given modifiers and the character it should leave in inputState.
struct CharacterCase {
  bool shift;
  bool capsLock;
  int key;
  // Compared as an int, not as a character: the table expects negative codes such as -23 as well
  // as 219, which is the key code of VK_OEM_4 itself.
  int typedChar;  // ignored when not valid
  bool valid;
};

TEST_F(WindowProcTest, TypedCharacterTable) {
  // Shift and Caps Lock each turn '2' into the same code, while number pad digits stay digits
  // under Shift and letters are capitals without it. Keys with no character, such as Tab or F5,
  // must leave typedCharValid at 0.
  const CharacterCase kCases[] = {
      {false, false, '2', '2', true},        {true, false, '2', -23, true},
      {false, true, '2', -23, true},         {true, false, '1', 0, false},
      {true, false, '8', 0, false},          {true, false, '0', -32, true},
      {true, false, '3', 34, true},          {true, false, '4', 39, true},
      {true, false, '5', '(', true},         {true, false, '6', '-', true},
      {true, false, '7', -24, true},         {true, false, '9', -25, true},
      {false, false, VK_NUMPAD0 + 5, '5', true}, {true, false, VK_NUMPAD0 + 7, '7', true},
      {false, false, VK_DECIMAL, '.', true}, {true, false, VK_DECIMAL, ';', true},
      {false, false, VK_OEM_PERIOD, '.', true}, {false, false, VK_OEM_COMMA, ',', true},
      {true, false, VK_OEM_COMMA, '?', true}, {false, false, VK_OEM_2, ':', true},
      {true, false, VK_OEM_2, '/', true},    {false, false, VK_OEM_PLUS, '=', true},
      {true, false, VK_OEM_PLUS, '+', true}, {false, false, VK_OEM_4, 219, true},
      {true, false, VK_OEM_4, ')', true},    {false, false, VK_OEM_8, '!', true},
      {true, false, VK_OEM_8, '!', true},    {false, false, VK_TAB, 0, false},
      {false, false, VK_PRIOR, 0, false},    {false, false, VK_HOME, 0, false},
      {false, false, VK_F5, 0, false},       {false, false, VK_MULTIPLY, 0, false},
      {false, false, 'A', 'A', true},        {true, false, 'A', 'A', true},
      {false, false, VK_ESCAPE, 27, true},   {false, false, VK_SPACE, 32, true},
      {false, false, VK_RETURN, 13, true},   {false, false, VK_F24, VK_F24, true},
  };
  for (const CharacterCase& c : kCases) {
    SetUp();
    // The modifiers are queued ahead of the key so that they are already in force when it is
    // handled. Shift is not released; the next SetUp clears it.
    if (c.capsLock) testPressKey(VK_CAPITAL);
    if (c.shift) testKeyDown(VK_SHIFT);
    testKeyDown(c.key);
    pumpAll();
    EXPECT_EQ(inputState.typedCharValid, c.valid ? 1 : 0) << c.key << " shift " << c.shift;
    if (c.valid) {
      EXPECT_EQ(inputState.typedChar, c.typedChar) << c.key << " shift " << c.shift;
    }
  }
}

// A press is a down and an up, so capsLock is 1 afterwards only if one of the two toggles it;
// toggling on both would bring it back to 0.
TEST_F(WindowProcTest, CapsLockTogglesAndTypesItsOwnCode) {
  testPressKey(VK_CAPITAL);
  pumpAll();
  EXPECT_EQ(inputState.capsLock, 1);
  EXPECT_EQ(inputState.typedChar, VK_CAPITAL);
  EXPECT_EQ(inputState.typedCharValid, 1);
  testPressKey(VK_CAPITAL);
  pumpAll();
  EXPECT_EQ(inputState.capsLock, 0);
}

TEST_F(WindowProcTest, ShiftFollowsTheKeyWords) {
  testKeyDown(VK_SHIFT);
  pumpAll();
  EXPECT_EQ(inputState.shiftHeld, 1);
  EXPECT_EQ(inputState.keyDown[VK_SHIFT], 1);
  testKeyUp(VK_SHIFT);
  pumpAll();
  EXPECT_EQ(inputState.shiftHeld, 0);
  EXPECT_EQ(inputState.keyDown[VK_SHIFT], 0);
}

// The wheel and the arrow keys share inputState.wheel, with up as -1 and down as 1, so one notch
// forward (1) is expected as -1.
TEST_F(WindowProcTest, WheelAndArrowsLastOneMessageOrFrame) {
  struct Case {
    bool wheel;
    int value;  // notches or key
    int expected;
  };
  const Case kCases[] = {{true, 1, -1}, {true, -1, 1}, {false, VK_UP, -1}, {false, VK_DOWN, 1}};
  for (const Case& c : kCases) {
    SetUp();
    if (c.wheel) {
      testWheel(c.value);
    } else {
      testPressKey(c.value);
    }
    EXPECT_TRUE(pumpMessage());
    EXPECT_EQ(inputState.wheel, c.expected);
    // After a wheel case the queue is empty here, so the value has to be cleared even by a pump
    // that finds no message.
    EXPECT_TRUE(pumpMessage());  // the next frame: key up, or nothing
    EXPECT_EQ(inputState.wheel, 0);
  }
}

// The pump that handles F12 and the one that takes WM_QUIT both still answer true; false starts
// with the third call.
TEST_F(WindowProcTest, F12PostsQuitAndThePumpAnswersFalseForGoodAfterIt) {
  testKeyDown(VK_F12);
  EXPECT_TRUE(pumpMessage());  // the key
  EXPECT_TRUE(pumpMessage());  // the quit message, taken
  EXPECT_EQ(lastMessage.message, WM_QUIT);
  EXPECT_FALSE(pumpMessage());
  // What comes after the quit cancels nothing.
  testKeyUp(VK_F12);
  testMoveMouse(5, 5);
  testPressKey(VK_ESCAPE);
  // Later events must not replace WM_QUIT in lastMessage either, which the check after the loop
  // confirms.
  for (int frame = 0; frame < 4; ++frame) EXPECT_FALSE(pumpMessage()) << frame;
  EXPECT_EQ(lastMessage.message, WM_QUIT);
}

// What a hand does, frame by frame: the events that arrive before each frame's
// pump. Every case holds one F12 tap, and the pump must answer false within a
// few frames of it and go on answering false whatever follows.
struct HandEvent {
  int frame;
  enum Kind { kDown, kUp, kMove } kind;
  // Not read for kMove, whose entries pass 0.
  int key;
  int times;  // a key-down given more than once is held: the others are repeats
};

// For a bare tap, frame 0 handles F12, frame 1 takes the quit and frame 2 is the first to answer
// false. The 200 repeats of another key may put this off by two frames only, to a quit in frame 3.
TEST_F(WindowProcTest, AnF12TapEndsThePumpWhateverComesBetweenAndAfter) {
  const struct {
    const char* name;
    std::vector<HandEvent> events;
    int quitFrame;  // the frame whose pump takes the quit; false from the next on
  } kCases[] = {
      {"tap", {{0, HandEvent::kDown, VK_F12, 1}, {1, HandEvent::kUp, VK_F12, 1}}, 1},
      {"tap, moves between",
       {{0, HandEvent::kDown, VK_F12, 1},
        {1, HandEvent::kMove, 0, 1},
        {2, HandEvent::kMove, 0, 1},
        {3, HandEvent::kUp, VK_F12, 1}},
       1},
      {"tap, another key between",
       {{0, HandEvent::kDown, VK_F12, 1},
        {1, HandEvent::kDown, 'A', 1},
        {2, HandEvent::kUp, 'A', 1},
        {3, HandEvent::kUp, VK_F12, 1}},
       1},
      {"held F12 repeating",
       {{0, HandEvent::kDown, VK_F12, 1}, {1, HandEvent::kDown, VK_F12, 5}, {3, HandEvent::kUp, VK_F12, 1}},
       1},
      {"tap after 200 repeats of another key",
       {{0, HandEvent::kDown, VK_LEFT, 200}, {0, HandEvent::kDown, VK_F12, 1}, {1, HandEvent::kUp, VK_F12, 1}},
       3},
  };
  for (const auto& c : kCases) {
    SetUp();
    // Stays -1 if the pump never answers false, which then fails the comparison with quitFrame +
    // 1.
    int falseFrom = -1;
    // The latest quit is due in frame 3, so 40 frames leave room for the move in frame 20 and the
    // key tap in frame 25 to come long after it.
    for (int frame = 0; frame < 40; ++frame) {
      // Every case ends with the hand still busy: a move and a key tap later on.
      if (frame == 20) testMoveMouse(frame, frame);
      if (frame == 25) testPressKey(VK_SPACE);
      for (const HandEvent& event : c.events) {
        if (event.frame != frame) continue;
        for (int i = 0; i < event.times; ++i) {
          if (event.kind == HandEvent::kDown) testKeyDown(event.key);
          if (event.kind == HandEvent::kUp) testKeyUp(event.key);
          if (event.kind == HandEvent::kMove) testMoveMouse(10 + i, 20);
        }
      }
      const bool pumped = pumpMessage();
      // Only the first false is recorded; from that frame on, a single true fails the case.
      if (!pumped && falseFrom < 0) falseFrom = frame;
      if (falseFrom >= 0) {
        EXPECT_FALSE(pumped) << c.name << ", frame " << frame;
      }
    }
    EXPECT_EQ(falseFrom, c.quitFrame + 1) << c.name;
    EXPECT_EQ(lastMessage.message, WM_QUIT) << c.name;
  }
}

TEST_F(WindowProcTest, AHeldKeysRepeatsDoNotDelayItsReleaseNorTheNextKey) {
  // The bound of three frames is the same for 1 and 20000 repeats, so waiting repeats of a key may
  // not cost a frame each.
  for (const int repeats : {1, 2, 200, 20000}) {
    SetUp();
    for (int i = 0; i < repeats; ++i) testKeyDown(VK_LEFT);
    EXPECT_TRUE(pumpMessage());
    EXPECT_EQ(inputState.keyDown[VK_LEFT], 1) << repeats;
    // Released, then Escape, while the frames are still behind the repeats.
    for (int i = 0; i < repeats; ++i) testKeyDown(VK_LEFT);
    testKeyUp(VK_LEFT);
    testKeyDown(VK_ESCAPE);
    int frames = 0;
    // The limit of 50 ends the loop if Escape never arrives, and the bound below then reports the
    // failure.
    while (inputState.keyDown[VK_ESCAPE] == 0 && frames < 50) {
      EXPECT_TRUE(pumpMessage());
      ++frames;
    }
    EXPECT_LE(frames, 3) << repeats;  // the waiting repeat, the release, Escape
    EXPECT_EQ(inputState.keyDown[VK_LEFT], 0) << repeats;
  }
}

// Handling F5 must leave the queue empty, and a pump with nothing to take still answers true: only
// a quit ends the frames.
TEST_F(WindowProcTest, F5PostsNothing) {
  testKeyDown(VK_F5);
  EXPECT_TRUE(pumpMessage());
  MSG message{};
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(pumpMessage());
}

TEST_F(WindowProcTest, MouseButtonsAndPosition) {
  testMoveMouse(300, 200);
  testLeftButton(true);
  testRightButton(true);
  pumpAll();
  EXPECT_EQ(inputState.mouseX, 300);
  EXPECT_EQ(inputState.mouseY, 200);
  EXPECT_EQ(inputState.leftButton, 1);
  EXPECT_EQ(inputState.rightButton, 1);
  EXPECT_TRUE(testCursorHidden());  // the cursor message hid it
  testLeftButton(false);
  testRightButton(false);
  pumpAll();
  EXPECT_EQ(inputState.leftButton, 0);
  EXPECT_EQ(inputState.rightButton, 0);
}

// With Alt down, F4 arrives as a system key, whose default processing asks the window to close, so
// both cases end in the same destruction and quit.
TEST_F(WindowProcTest, AltF4AndCloseRequestDestroyTheWindowAndQuit) {
  for (const bool altF4 : {true, false}) {
    SetUp();
    if (altF4) {
      testKeyDown(VK_MENU);
      testKeyDown(VK_F4);
    } else {
      testCloseRequest();
    }
    pumpAll();
    EXPECT_EQ(testInputWindow(), nullptr);
    EXPECT_EQ(lastMessage.message, WM_QUIT);
    EXPECT_FALSE(pumpMessage());
    // System keys get only the default processing.
    EXPECT_EQ(inputState.keyDown[VK_F4], 0);
  }
}

// Left goes down as an ordinary key but comes up as a system key. If only ordinary key-ups were
// handled, it would stay down after Alt is released.
TEST_F(WindowProcTest, AKeyReleasedWhileAltIsHeldIsUp) {
  testKeyDown(VK_LEFT);
  testKeyDown(VK_MENU);
  testKeyUp(VK_LEFT);  // a system key-up: Alt is down
  testKeyUp(VK_MENU);
  testKeyDown(VK_MENU);
  testKeyDown('A');  // a system key-down sets nothing
  pumpAll();
  EXPECT_EQ(inputState.keyDown[VK_LEFT], 0);
  EXPECT_EQ(inputState.keyDown['A'], 0);
}

// Virtual-key codes fit in a byte, so 300 and 70000 lie outside a table indexed by them. The
// messages are posted directly to carry such values.
TEST_F(WindowProcTest, KeyCodesBeyondTheTableAreIgnored) {
  ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, 300, 0));
  ASSERT_TRUE(PostMessageA(window, WM_KEYUP, 70000, 0));
  pumpAll();
  EXPECT_EQ(inputState.typedCharValid, 0);
}

// Queues 30000 key presses and 30000 moves with no pump in between, so whatever keeps the queue
// short has to act while events are being added.
TEST_F(WindowProcTest, AFloodOfEventsNeitherBlocksNorGrowsWithoutBound) {
  const int keyA = 'A';  // virtual-key codes of letters are their capitals
  for (int i = 0; i < 30000; ++i) testPressKey(keyA + i % 26);
  for (int i = 0; i < 30000; ++i) testMoveMouse(i % 1024, i % 768);
  int pumped = 0;
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    // The answer can be ignored, since only letters and moves were queued and none of them quits.
    pumpMessage();
    ++pumped;
  }
  EXPECT_LE(pumped, kMessageQueueLimit);
  // Every press of 'A' ends in a release. Dropping a release from a full queue while keeping its
  // key-down would leave this at 1.
  EXPECT_EQ(inputState.keyDown[keyA], 0);
}

}  // namespace
}  // namespace kro
