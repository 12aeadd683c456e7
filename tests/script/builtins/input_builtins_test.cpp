/*
 * Tests the script built-ins that read the keyboard and the mouse, each called from a small
 * compiled script. Most tests queue simulated input with the platform's test calls, pump it
 * through windowProc into the shared inputState, and only then run the script, whose answer comes
 * back in the global r. Where the exact state matters more than its arrival, a test writes
 * inputState directly. The last test also needs the renderer's matrices and the scene camera,
 * because its answer depends on where an object lands on the screen.
 */
#include "script/builtins/input_builtins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "app/app.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "render/renderer.h"
#include "script/builtins/query_builtins.h"
#include "script/code_slices.h"
#include "tests/script/builtins/builtins_fixture.h"

namespace kro {
namespace {

class InputBuiltinsTest : public BuiltinsTest {
 protected:
  // The window class must be registered before CreateWindowExA can name it, and windowProc is the
  // class's procedure so that pumped messages end up in inputState. Both inputState and the
  // platform are reset first, so no key or button carries over from an earlier test.
  void SetUp() override {
    BuiltinsTest::SetUp();
    testResetPlatform();
    inputState = InputState{};
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "input";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    window = CreateWindowExA(0, "input", "input", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    testResetPlatform();
    inputState = InputState{};
    BuiltinsTest::TearDown();
  }
  // Pumps until the queue is empty, as frames would.
  static void pumpAll() {
    // PM_NOREMOVE only looks at the queue. Taking the message out is left to pumpMessage, so the
    // loop ends once every message has been handled.
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) pumpMessage();
  }
  // Compiles the expression into a one-line LOOP and returns what it stored in r. A failed compile
  // does not stop the test here; if r is missing the result is -12345, which no case expects.
  static int32_t run(const std::string& expression) {
    EXPECT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n  r = " + expression + ";\n}\n"));
    runLoop();
    const ScriptVariable* r = globalNamed("r");
    return r == nullptr ? -12345 : r->intValue;
  }
  HWND window = nullptr;
};

TEST_F(InputBuiltinsTest, ButtonsWheelAndCursorComeFromTheWindowProcedure) {
  testWheel(1);
  ASSERT_TRUE(pumpMessage());
  EXPECT_EQ(run("MouseButton(WHEEL)"), -1);  // a forward notch is step -1
  testMoveMouse(300, 200);
  testLeftButton(true);
  testRightButton(true);
  pumpAll();
  struct Case {
    const char* expression;
    int32_t expected;
  };
  // The scripts spell the smallest int as -2147483647 - 1, because its magnitude, 2147483648, does
  // not fit in 32 bits.
  const Case kCases[] = {
      {"MouseButton(0)", 1}, {"MouseButton(1)", 1},   {"MouseButton(2)", 0}, {"MouseButton(-2)", 0},
      {"MouseButton(-2147483647 - 1)", 0}, {"xMouse()", 300}, {"yMouse()", 200},
  };
  for (const Case& c : kCases) EXPECT_EQ(run(c.expression), c.expected) << c.expression;
  // Numbers that name neither button must change nothing. The checks after the loop read both
  // buttons and the cursor, so a stray write to one of them would show.
  const char* kIgnored[] = {"MouseOff(2)", "MouseOff(-1)", "MouseOff(2147483647)", "MouseOff(-2147483647 - 1)"};
  for (const char* call : kIgnored) run(call);
  EXPECT_EQ(inputState.leftButton, 1);
  EXPECT_EQ(inputState.rightButton, 1);
  EXPECT_EQ(inputState.mouseX, 300);
  // MouseOff releases only the button it names: 1 clears the right one and leaves the left one
  // held until MouseOff(0).
  run("MouseOff(1)");
  EXPECT_EQ(inputState.leftButton, 1);
  EXPECT_EQ(inputState.rightButton, 0);
  run("MouseOff(0)");
  EXPECT_EQ(inputState.leftButton, 0);
}

TEST_F(InputBuiltinsTest, NumberAndAlphabetConsumeTheTypedCharacter) {
  struct Case {
    int key;
    const char* call;
    int32_t expected;
  };
  // Number() subtracts '0' without checking for a digit: 'A' gives 65 - 48 = 17 and a space gives
  // -16. Alphabet() counts from 'A', so 'Z' gives 25, and a character that is no letter gives -1.
  const Case kCases[] = {
      {'A', "Number()", 17}, {'5', "Number()", 5},  {'5', "Alphabet()", -1},
      {'A', "Alphabet()", 0}, {'Z', "Alphabet()", 25}, {VK_SPACE, "Number()", 32 - 48},
  };
  for (const Case& c : kCases) {
    testPressKey(c.key);
    pumpAll();
    ASSERT_EQ(inputState.typedCharValid, 1) << c.call;
    EXPECT_EQ(run(c.call), c.expected) << c.key << " " << c.call;
    // The character is used up even when the call rejects it, as Alphabet() does with '5'. The
    // second call therefore finds nothing waiting and answers -1.
    EXPECT_EQ(inputState.typedCharValid, 0) << c.call;
    EXPECT_EQ(run(c.call), -1) << "taken: " << c.call;
  }
  // Characters no key of the test controls types: lower case and accented.
  const struct {
    int32_t typed;
    int32_t alphabet;
  } kTyped[] = {{'a', 0}, {'z', 25}, {'{', -1}, {'@', -1}, {-23, -1}};
  // '@' sits just below 'A' and '{' just above 'z', so they test the ends of the letter ranges.
  // -23 is what an accented character becomes in a signed char (233 - 256).
  for (const auto& t : kTyped) {
    inputState.typedChar = t.typed;
    inputState.typedCharValid = 1;
    EXPECT_EQ(run("Alphabet()"), t.alphabet) << t.typed;
  }
}

TEST_F(InputBuiltinsTest, PadReadsItsSixKeys) {
  // kKeys and kNames run in parallel: entry k of one belongs to entry k of the other.
  const int kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_SPACE, VK_RETURN};
  const char* kNames[] = {"LEFT", "RIGHT", "UP", "DOWN", "SPACE", "RETURN"};
  for (int k = 0; k < 6; ++k) {
    testKeyDown(kKeys[k]);
    pumpAll();
    for (int other = 0; other < 6; ++other) {
      EXPECT_EQ(run(std::string("Pad(") + kNames[other] + ")"), other == k ? 1 : 0) << kNames[k] << kNames[other];
    }
    const char* kOutside[] = {"Pad(6)", "Pad(-1)", "Pad(2048)", "Pad(-2147483647 - 1)", "Pad(2147483647)"};
    for (const char* call : kOutside) EXPECT_EQ(run(call), 0) << call;
    // The release has to be pumped before the next key goes down. Otherwise two keys would be held
    // and the other == k check would fail.
    testKeyUp(kKeys[k]);
    pumpAll();
  }
}

TEST_F(InputBuiltinsTest, TestMouseTruncatesTheDistanceAndFixMouseMovesTheCursor) {
  inputState.mouseX = 100;
  inputState.mouseY = 100;
  struct Case {
    const char* call;
    int32_t expected;
  };
  // A hit needs the truncated distance to be strictly below the radius: (103, 104) is 5 away from
  // (100, 100), so radius 5 misses and 6 hits. The far corner is about 3.04 billion away, more
  // than an int holds, and must still miss at the largest radius.
  const Case kCases[] = {
      {"testMouse(100, 100, 0)", 0},  {"testMouse(100, 100, 1)", 1},  {"testMouse(103, 104, 5)", 0},
      {"testMouse(103, 104, 6)", 1},  {"testMouse(105, 105, 8)", 1},  // 7.07 truncates to 7
      {"testMouse(105, 105, 7)", 0},  {"testMouse(-2147483647 - 1, 2147483647, 2147483647)", 0},
      {"testMouse(2147483647, 2147483647, -1)", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(run(c.call), c.expected) << c.call;
  run("fixMouse(640, 480)");
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 640);
  EXPECT_EQ(p.y, 480);
}

TEST_F(InputBuiltinsTest, MouseOnAddedUsesTheStrictScreenRectangleFromTheSceneCamera) {
  renderer.displayWidth = 1024;
  renderer.displayHeight = 768;
  renderer.projectionMatrix.setIdentity();
  renderer.projectionMatrix.m[2][3] = 1.0f;  // w = depth
  renderer.projectionMatrix.m[3][3] = 0.0f;
  // After the divide by depth, x from -1 to 1 maps to 0..1024 and y from 1 down to -1 maps to
  // 0..768. A point on the view axis lands at (512, 384), where the mouse is placed below.
  renderer.screenMatrix.setIdentity();
  renderer.screenMatrix.m[0][0] = 512.0f;
  renderer.screenMatrix.m[1][1] = -384.0f;
  renderer.screenMatrix.m[3][0] = 512.0f;
  renderer.screenMatrix.m[3][1] = 384.0f;
  cameraEye = Vec3(0, 0, -10);
  cameraTarget = Vec3(0, 0, 0);
  MeshObject& box = addAddedBox(0, 2.0f, Vec3(0, 0, 0));
  inputState.mouseX = 512;
  inputState.mouseY = 384;
  EXPECT_EQ(run("isMouseOnAdded(0)"), 1);
  // The built-in has to set the camera's view itself. The expected matrix looks from the eye along
  // target minus eye, which is (0, 0, 10).
  Matrix4 expectedView{};
  expectedView.setCameraView(0, 0, -10, 0, 0, 10, 0, world.tolerances.point);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(renderer.viewMatrix.m[i][j], expectedView.m[i][j]);
  }
  // The rectangle as the vertices project through the camera's view.
  int32_t minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
  for (int32_t v = 0; v < box.vertexCount; ++v) {
    const Vec3& w = box.vertices[v].worldPosition;
    const Vec3 s = projectToScreen(w.x, w.y, w.z);
    minX = std::min(minX, truncateToInt(s.x));
    maxX = std::max(maxX, truncateToInt(s.x));
    minY = std::min(minY, truncateToInt(s.y));
    maxY = std::max(maxY, truncateToInt(s.y));
  }
  // The cases below step one pixel in from each edge, so the rectangle must be wide and high
  // enough for those pixels to lie strictly inside.
  ASSERT_LT(minX + 2, maxX);
  ASSERT_LT(minY + 2, maxY);
  struct Case {
    int32_t x, y, expected;
  };
  const Case kCases[] = {{minX, 384, 0},     {minX + 1, 384, 1}, {maxX, 384, 0},     {maxX - 1, 384, 1},
                         {512, minY, 0},     {512, minY + 1, 1}, {512, maxY, 0},     {512, maxY - 1, 1},
                         {INT_MIN, INT_MIN, 0}};
  for (const Case& c : kCases) {
    inputState.mouseX = c.x;
    inputState.mouseY = c.y;
    EXPECT_EQ(run("isMouseOnAdded(0)"), c.expected) << c.x << "," << c.y;
  }
  // Back at the centre, where object 0 was hit, a 0 can only come from the object number.
  inputState.mouseX = 512;
  inputState.mouseY = 384;
  const char* kMissing[] = {"isMouseOnAdded(1)", "isMouseOnAdded(-1)", "isMouseOnAdded(2048)",
                            "isMouseOnAdded(-2147483647 - 1)"};
  for (const char* call : kMissing) EXPECT_EQ(run(call), 0) << call;
}

}  // namespace
}  // namespace kro
