/*
 * Runs modal dialogs from start to end through DialogBoxParamA, with the input prepared beforehand
 * because the call returns only when the dialog is over. A test either sets one choice for a
 * headless dialog or hands over a list of events for a shown one. The dialog procedure records its
 * messages and commands in globals, and the tests compare these with the dialog's result, the
 * check states and the last picture. SetUp has to run before each dialog whose records are
 * compared, or earlier entries would remain in them.
 */
#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/win32/dialog_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kro {
namespace {

// In pixels the items are (6, 7)-(72, 20), (6, 23)-(72, 36) and (78, 7)-(114, 36). The points (1,
// 1) and (2, 2) used below therefore lie on the bare face, and moving an item to the corner would
// break those cases.
const DialogItemTemplate kDialogItems[] = {
    {10, WS_CHILD | BS_AUTORADIOBUTTON, "320 x 200", 4, 4, 44, 8},
    {11, WS_CHILD | BS_AUTORADIOBUTTON, "640 x 480", 4, 14, 44, 8},
    {IDOK, WS_CHILD | BS_DEFPUSHBUTTON, "Go", 52, 4, 24, 18},
};
const DialogTemplate kDialogDialog = {7, 0x0409, WS_POPUP, "Test", "MS Sans Serif", 8, 80, 26, kDialogItems, 3};
const DialogTemplate* const kDialogs[] = {&kDialogDialog};
ModuleInstance module = {kDialogs, 1};

std::vector<UINT> messages;
std::vector<int> commands;
bool endOnCommand = true;

// Ends the dialog with 40 or 41 instead of the button's id, so a result proves that the value
// given to EndDialog came through. Both differ from the -1 of a failed dialog.
INT_PTR recordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  messages.push_back(message);
  if (message == WM_INITDIALOG) {
    EXPECT_NE(GetDlgItem(dialog, 10), nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
    // Control 11 starts checked, which the tests use as the known state before any click.
    SendMessageA(GetDlgItem(dialog, 11), BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    commands.push_back(LOWORD(wParam));
    // Radio commands are recorded but do not end the dialog, so a button can still follow them.
    if (endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
      EndDialog(dialog, LOWORD(wParam) == IDOK ? 40 : 41);
  }
  return FALSE;
}

class DialogTest : public ::testing::Test {
 protected:
  // Also called inside the case loops, because the fixture itself is set up just once per test and
  // each case needs empty records.
  void SetUp() override {
    testResetPlatform();
    messages.clear();
    commands.clear();
    endOnCommand = true;
  }
};

TEST_F(DialogTest, ChoicesArriveAsTheMessagesAUserWouldCause) {
  struct Case {
    int choice;
    std::vector<int> commands;
    INT_PTR result;
  };
  const Case kCases[] = {
      {0, {IDOK}, 40},  // headless default: the default button at once
      {IDOK, {IDOK}, 40},
      {IDCANCEL, {IDCANCEL}, 41},
      {10, {10, IDOK}, 40},
      {11, {11, IDOK}, 40},
  };
  for (const Case& c : kCases) {
    SetUp();
    testSetDialogChoice(c.choice);
    EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(7), GetDesktopWindow(), recordingDialogProc, 0), c.result);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], WM_INITDIALOG);
    EXPECT_EQ(commands, c.commands) << c.choice;
    // This holds for choice 10 too: a headless choice delivers the command but leaves the checks
    // as the procedure set them. The state can still be read after the dialog has ended.
    EXPECT_EQ(testDialogCheckState(11), BST_CHECKED);
  }
}

TEST_F(DialogTest, UnknownTemplateOrUnendedDialogGiveMinusOne) {
  EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(8), nullptr, recordingDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(&module, "named", nullptr, recordingDialogProc, 0), -1);
  // The three failures above come before any window exists, so the procedure must not have been
  // called at all.
  EXPECT_TRUE(messages.empty());
  endOnCommand = false;
  // Here the commands arrive but nobody calls EndDialog. The call must give up with -1 rather than
  // wait forever.
  EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0), -1);
}

TEST_F(DialogTest, ControlsDieWithTheDialog) {
  HWND seen = nullptr;
  // A lambda converts to the plain function pointer DLGPROC only without captures, so it reaches
  // the local variable through this static pointer.
  static HWND* seenSlot = nullptr;
  seenSlot = &seen;
  const DLGPROC keep = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) *seenSlot = GetDlgItem(dialog, 10);
    if (message == WM_COMMAND) EndDialog(dialog, 1);
    return TRUE;
  };
  EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, keep, 0), 1);
  // Proves that the handle was real while the dialog lived; otherwise the checks below would pass
  // for a null handle.
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(SendMessageA(seen, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(EndDialog(seen, 1));
}

DialogEvent pointer(DialogEventKind kind, int x, int y) {
  DialogEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  return event;
}

DialogEvent key(int virtualKey) {
  DialogEvent event;
  event.kind = DialogEventKind::KeyDown;
  event.virtualKey = virtualKey;
  return event;
}

// A press and release in the middle of an item, or the release elsewhere.
std::vector<DialogEvent> click(int item, int releaseX = -1, int releaseY = -1) {
  // A release coordinate below zero stands for the press point, and x and y are decided
  // separately. For item 0 the press lands at ((6 + 72) / 2, (7 + 20) / 2) = (39, 13).
  const RECT r = dialogItemRect(kDialogItems[item]);
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  return {pointer(DialogEventKind::PointerDown, x, y),
          pointer(DialogEventKind::PointerUp, releaseX < 0 ? x : releaseX, releaseY < 0 ? y : releaseY)};
}

std::vector<DialogEvent> join(std::vector<DialogEvent> a, const std::vector<DialogEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Whether the painted radio button of an item shows its dot.
bool dotShown(int item) {
  // The picture outlives the dialog, so this may be called after DialogBoxParamA has returned, but
  // before the next reset.
  const DialogPicture& picture = testDialogPicture();
  const RECT r = dialogItemRect(kDialogItems[item]);
  const int top = r.top + (r.bottom - r.top - kDialogRadioSize) / 2;
  return picture.at(r.left + kDialogRadioSize / 2 - 1, top + kDialogRadioSize / 2 - 1) == kDialogDarkColour;
}

TEST_F(DialogTest, AShownDialogHearsWhatThePersonDoes) {
  // The position plays no part in a close; the helper is used just to set the kind.
  const DialogEvent close = pointer(DialogEventKind::Close, 0, 0);
  struct Case {
    const char* what;
    std::vector<DialogEvent> events;
    std::vector<int> commands;
    INT_PTR result;
  };
  // When the events run out the dialog is cancelled, so a case without Return or a button click
  // ends with IDCANCEL and 41. A click counts only if press and release fall on the same control,
  // which is why the release at (2, 2) gives no command 10.
  const Case kCases[] = {
      {"Return: the default button", {key(VK_RETURN)}, {IDOK}, 40},
      {"Escape", {key(VK_ESCAPE)}, {IDCANCEL}, 41},
      {"the close box or a signal", {close}, {IDCANCEL}, 41},
      {"nothing more to come", {}, {IDCANCEL}, 41},
      {"other keys", {key(VK_SPACE), key('A'), key(VK_ESCAPE)}, {IDCANCEL}, 41},
      {"a click on the button", click(2), {IDOK}, 40},
      {"a radio, then the button", join(click(0), click(2)), {10, IDOK}, 40},
      {"a release off the radio", join(click(0, 2, 2), {close}), {IDCANCEL}, 41},
      {"a click on the face", {pointer(DialogEventKind::PointerDown, 1, 1), pointer(DialogEventKind::PointerUp, 1, 1),
                               key(VK_ESCAPE)}, {IDCANCEL}, 41},
  };
  for (const Case& c : kCases) {
    SetUp();
    testShowDialog(c.events);
    EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0), c.result) << c.what;
    EXPECT_EQ(commands, c.commands) << c.what;
  }
}

TEST_F(DialogTest, AClickedAutoRadioIsSetAndTheOthersCleared) {
  // At start the procedure set 11; the picture shows it.
  testShowDialog({});
  DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0);
  EXPECT_FALSE(dotShown(0));
  EXPECT_TRUE(dotShown(1));
  // The procedure does not touch the checks on a click: the button does.
  SetUp();
  // Escape ends the dialog without a further click, so the checks read below are due to the radio
  // button alone.
  testShowDialog(join(click(0), {key(VK_ESCAPE)}));
  DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0);
  EXPECT_EQ(testDialogCheckState(10), BST_CHECKED);
  EXPECT_EQ(testDialogCheckState(11), BST_UNCHECKED);
  EXPECT_TRUE(dotShown(0));
  EXPECT_FALSE(dotShown(1));
}

TEST_F(DialogTest, AButtonHeldDrawsSunkUntilThePointerLeavesIt) {
  const RECT go = dialogItemRect(kDialogItems[2]);
  const int x = (go.left + go.right) / 2;
  const int y = (go.top + go.bottom) / 2;
  const uint32_t kRaisedEdge = kDialogHighlightColour;
  struct Case {
    std::vector<DialogEvent> events;
    uint32_t edge;  // just inside the default button's frame
  };
  // The lists stop while the button is still held, so the last picture shows that moment. The
  // third and fourth cases show that the press is remembered: leaving raises the button, and
  // coming back sinks it again without a new press.
  const Case kCases[] = {
      {{}, kRaisedEdge},
      {{pointer(DialogEventKind::PointerDown, x, y)}, kDialogShadowColour},
      {{pointer(DialogEventKind::PointerDown, x, y), pointer(DialogEventKind::PointerMove, 1, 1)}, kRaisedEdge},
      {{pointer(DialogEventKind::PointerDown, x, y), pointer(DialogEventKind::PointerMove, 1, 1),
        pointer(DialogEventKind::PointerMove, x, y)},
       kDialogShadowColour},
  };
  for (const Case& c : kCases) {
    SetUp();
    testShowDialog(c.events);
    // The button was never released, so no IDOK is sent, and the end of the events cancels the
    // dialog with 41.
    EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0), 41);
    EXPECT_EQ(testDialogPicture().at(go.left + 1, go.top + 1), c.edge) << c.events.size();
  }
}

}  // namespace
}  // namespace kro
