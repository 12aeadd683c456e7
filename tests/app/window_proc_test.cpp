#include "app/app.h"
#include "platform/platform.h"
#include "shell_fixture.h"

namespace kro {
namespace {

class WindowProcTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "test";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    window = CreateWindowExA(0, "test", "test", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }

  // Pumps until the queue is empty, as frames would.
  void pumpAll() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) pumpMessage();
  }

  HWND window = nullptr;
};

struct CharacterCase {
  bool shift;
  bool capsLock;
  int key;
  int typedChar;  // ignored when not valid
  bool valid;
};

TEST_F(WindowProcTest, TypedCharacterTable) {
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
    EXPECT_TRUE(pumpMessage());  // the next frame: key up, or nothing
    EXPECT_EQ(inputState.wheel, 0);
  }
}

TEST_F(WindowProcTest, F12PostsQuitAndThePumpAnswersFalseOnlyAfterIt) {
  testKeyDown(VK_F12);
  EXPECT_TRUE(pumpMessage());  // the key
  EXPECT_TRUE(pumpMessage());  // the quit message, taken
  EXPECT_EQ(lastMessage.message, WM_QUIT);
  EXPECT_FALSE(pumpMessage());
  EXPECT_FALSE(pumpMessage());
  testMoveMouse(5, 5);
  EXPECT_TRUE(pumpMessage());
  EXPECT_TRUE(pumpMessage());
}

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

TEST_F(WindowProcTest, KeyCodesBeyondTheTableAreIgnored) {
  ASSERT_TRUE(PostMessageA(window, WM_KEYDOWN, 300, 0));
  ASSERT_TRUE(PostMessageA(window, WM_KEYUP, 70000, 0));
  pumpAll();
  EXPECT_EQ(inputState.typedCharValid, 0);
}

TEST_F(WindowProcTest, AFloodOfEventsNeitherBlocksNorGrowsWithoutBound) {
  const int keyA = 'A';  // virtual-key codes of letters are their capitals
  for (int i = 0; i < 30000; ++i) testPressKey(keyA + i % 26);
  for (int i = 0; i < 30000; ++i) testMoveMouse(i % 1024, i % 768);
  int pumped = 0;
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    pumpMessage();
    ++pumped;
  }
  EXPECT_LE(pumped, kMessageQueueLimit);
  EXPECT_EQ(inputState.keyDown[keyA], 0);
}

}  // namespace
}  // namespace kro
