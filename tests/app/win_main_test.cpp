/*
 * Runs WinMain inside the test process and checks what it leaves in the shell's globals, the
 * window and the dialog. A test first sets up the dialog's answer and the input that ends the
 * show, then calls runProgram, which blocks until the run is over, and reads the state afterwards.
 * One fixture gives the dialog a ready choice; the other feeds it pointer and key events and looks
 * at the picture it drew.
 */
#include "app/app.h"
#include "demo/demo.h"
#include "platform/platform.h"
#include "platform/win32/dialog_layout.h"
#include "shell_fixture.h"
#include "tests/program_run.h"

#include <cstdlib>
#include <vector>

namespace kro {
namespace {

// The program in-process on the show's generated data (data/ links to it),
// its mix going nowhere and a coarse clock, so that the scenes' frames are few.
class WinMainTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(linkShowData());
    // The variable counts once testReadEnvironment has read it, so it is set first here, and
    // TearDown unsets it before reading again; otherwise the coarse clock would last into later
    // tests.
    setenv("KRO_CLOCK", "virtual:250", 1);
    testReadEnvironment();
    testSetAudioOutput("null");
  }
  void TearDown() override {
    testSetAudioOutput(nullptr);
    unsetenv("KRO_CLOCK");
    testReadEnvironment();
  }
};

// Resets nothing itself: the globals stay as the run left them for the checks, so a second run in
// one test needs SetUp before it.
int runProgram() {
  char commandLine[] = "";
  return WinMain(&programModule, nullptr, commandLine, SW_SHOWDEFAULT, runDemo);
}

// A cancelled run also returns 0, so the exit code cannot tell it from a played show; the flag and
// the null windows do.
TEST_F(WinMainTest, CancelledDialogEndsWithNoWindow) {
  testSetDialogChoice(IDCANCEL);
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(dialogAccepted, 0);
  EXPECT_EQ(mainWindow, nullptr);
  EXPECT_EQ(testInputWindow(), nullptr);
  EXPECT_FALSE(testCursorHidden());
}

TEST_F(WinMainTest, RunAtOnceCoversTheDesktopAt1024By768) {
  testSetDialogChoice(IDOK);
  testKeyDown(VK_ESCAPE);  // ends the demo main once the drain rounds took it
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(dialogAccepted, 1);
  EXPECT_EQ(chosenWidth, 1024);
  EXPECT_EQ(chosenHeight, 768);
  EXPECT_EQ(testDialogCheckState(kRadio1024), BST_CHECKED);
  EXPECT_EQ(testDialogCheckState(kRadio640), BST_UNCHECKED);
  ASSERT_NE(mainWindow, nullptr);
  EXPECT_EQ(testInputWindow(), mainWindow);
  EXPECT_EQ(programInstance, &programModule);
  RECT client{};
  ASSERT_TRUE(GetClientRect(mainWindow, &client));
  EXPECT_EQ(client.right, 1024);  // the headless desktop
  EXPECT_EQ(client.bottom, 768);
  // 4/3 times 0.8 is about 1.067, while the fixture starts the factor at 1.0, so the run itself
  // must have set it.
  EXPECT_EQ(desktopAspectFactor, 1024.0f / 768.0f * 0.8f);
  EXPECT_TRUE(testCursorHidden());
  // The close request after the demo main waits unhandled in the queue.
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_CLOSE);
  EXPECT_EQ(message.hwnd, mainWindow);
}

TEST_F(WinMainTest, EachSizeChoiceIsStored) {
  struct Case {
    int radio;
    int width;
    int height;
  };
  const Case kCases[] = {{kRadio640, 640, 480}, {kRadio800, 800, 600}, {kRadio1024, 1024, 768}};
  for (const Case& c : kCases) {
    // The framework calls SetUp once per test, so each round calls it again; without that,
    // dialogAccepted and mainWindow would still hold the previous round's values.
    SetUp();
    testSetDialogChoice(c.radio);
    testKeyDown(VK_ESCAPE);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(dialogAccepted, 1) << c.radio;
    EXPECT_EQ(chosenWidth, c.width);
    EXPECT_EQ(chosenHeight, c.height);
    for (const int radio : {kRadio640, kRadio800, kRadio1024})
      EXPECT_EQ(testDialogCheckState(radio), radio == c.radio ? BST_CHECKED : BST_UNCHECKED);
    // The window still covers the desktop: no display mode is switched.
    RECT client{};
    ASSERT_TRUE(GetClientRect(mainWindow, &client));
    EXPECT_EQ(client.right, 1024);
  }
}

TEST_F(WinMainTest, KeysDownBeforeTheWindowAreCleared) {
  // Written straight into the state, before the run. Escape comes as an event and must still read
  // 1, so the clearing has to precede it.
  inputState.keyDown[VK_SPACE] = 1;
  testSetDialogChoice(IDOK);
  testKeyDown(VK_ESCAPE);
  runProgram();
  EXPECT_EQ(inputState.keyDown[VK_SPACE], 0);
  EXPECT_EQ(inputState.keyDown[VK_ESCAPE], 1);
}

// The drain rounds take 50 ms of the virtual clock; these events come after.
constexpr int64_t kAfterDrain = 100;

// Small frames: the show plays until the event comes.
TEST_F(WinMainTest, QuitMessageEndsTheDemoMain) {
  testSetDialogChoice(kRadio640);
  testPressKey(VK_F12, kAfterDrain);
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(lastMessage.message, WM_QUIT);
}

TEST_F(WinMainTest, ClosingTheWindowEndsTheDemoMain) {
  testSetDialogChoice(kRadio640);
  testCloseRequest(kAfterDrain);
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(testInputWindow(), nullptr);
  // Presenting or posting into the closed window is harmless.
  EXPECT_FALSE(PostMessageA(mainWindow, WM_CLOSE, 0, 0));
}

// The resolution dialog as a person sees and uses it.
class ShownDialogTest : public ShellTest {
 protected:
  // An unknown id records a failure and yields the first control, so callers still get a valid
  // reference.
  static const DialogItemTemplate& item(int id) {
    const DialogTemplate& dialog = *programModule.dialogs[0];
    for (int i = 0; i < dialog.itemCount; ++i)
      if (dialog.items[i].id == id) return dialog.items[i];
    ADD_FAILURE() << "no control " << id;
    return dialog.items[0];
  }
  // Press and release share one point, the middle of the control, so the pair counts as a click on
  // it.
  static std::vector<DialogEvent> click(int id) {
    const RECT r = dialogItemRect(item(id));
    DialogEvent down;
    down.kind = DialogEventKind::PointerDown;
    down.x = (r.left + r.right) / 2;
    down.y = (r.top + r.bottom) / 2;
    DialogEvent up = down;
    up.kind = DialogEventKind::PointerUp;
    return {down, up};
  }
  // Reads one pixel near the middle of the radio circle, which sits at the control's left edge,
  // centred in its height. Were the circle 10 wide in a control 12 high, that pixel would be 4
  // right of and 5 below the corner.
  static bool dotShown(int id) {
    const RECT r = dialogItemRect(item(id));
    const int top = r.top + (r.bottom - r.top - kDialogRadioSize) / 2;
    return testDialogPicture().at(r.left + kDialogRadioSize / 2 - 1, top + kDialogRadioSize / 2 - 1) ==
           kDialogDarkColour;
  }
};

TEST_F(ShownDialogTest, StartsAt1024By768AndAClickChoosesAnotherSize) {
  testShowDialog({});
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(testDialogPicture().width, 191);
  EXPECT_EQ(testDialogPicture().height, 104);
  EXPECT_FALSE(dotShown(kRadio640));
  EXPECT_FALSE(dotShown(kRadio800));
  EXPECT_TRUE(dotShown(kRadio1024));

  for (const int radio : {kRadio640, kRadio800, kRadio1024}) {
    SetUp();
    std::vector<DialogEvent> events = click(radio);
    DialogEvent escape;
    escape.kind = DialogEventKind::KeyDown;
    escape.virtualKey = VK_ESCAPE;
    // Escape closes the dialog without accepting it; its picture and check states can still be
    // read after the run.
    events.push_back(escape);
    testShowDialog(events);
    runProgram();
    for (const int other : {kRadio640, kRadio800, kRadio1024}) {
      EXPECT_EQ(dotShown(other), other == radio) << radio << " " << other;
      EXPECT_EQ(testDialogCheckState(other), other == radio ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

TEST_F(ShownDialogTest, RunOpensTheWindowForTheChosenSize) {
  std::vector<DialogEvent> events = click(kRadio800);
  // The button's click must follow the radio's, or the dialog would close with 1024 by 768 still
  // chosen.
  for (const DialogEvent& event : click(IDOK)) events.push_back(event);
  testShowDialog(events);
  testKeyDown(VK_ESCAPE);
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(dialogAccepted, 1);
  EXPECT_EQ(chosenWidth, 800);
  EXPECT_EQ(chosenHeight, 600);
  EXPECT_NE(mainWindow, nullptr);
}

TEST_F(ShownDialogTest, EscapeAndTheCloseBoxEndTheProgramWithNoWindow) {
  DialogEvent escape;
  escape.kind = DialogEventKind::KeyDown;
  escape.virtualKey = VK_ESCAPE;
  DialogEvent close;
  close.kind = DialogEventKind::Close;
  for (const DialogEvent& event : {escape, close}) {
    SetUp();
    // A size is clicked first, to show that choosing one accepts nothing by itself.
    testShowDialog({click(kRadio640)[0], click(kRadio640)[1], event});
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(dialogAccepted, 0);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(testInputWindow(), nullptr);
  }
}

}  // namespace
}  // namespace kro
