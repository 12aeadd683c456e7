#include "platform/platform.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace kro {
namespace {

const DialogItemTemplate kItems[] = {
    {10, WS_CHILD | BS_AUTORADIOBUTTON, "320 x 200", 0, 0, 10, 10},
    {11, WS_CHILD | BS_AUTORADIOBUTTON, "640 x 480", 0, 0, 10, 10},
    {IDOK, WS_CHILD | BS_DEFPUSHBUTTON, "Go", 0, 0, 10, 10},
};
const DialogTemplate kDialog = {7, 0x0409, WS_POPUP, "Test", "MS Sans Serif", 8, 50, 50, kItems, 3};
const DialogTemplate* const kDialogs[] = {&kDialog};
ModuleInstance module = {kDialogs, 1};

std::vector<UINT> messages;
std::vector<int> commands;
bool endOnCommand = true;

INT_PTR recordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  messages.push_back(message);
  if (message == WM_INITDIALOG) {
    EXPECT_NE(GetDlgItem(dialog, 10), nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
    SendMessageA(GetDlgItem(dialog, 11), BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    commands.push_back(LOWORD(wParam));
    if (endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
      EndDialog(dialog, LOWORD(wParam) == IDOK ? 40 : 41);
  }
  return FALSE;
}

class DialogTest : public ::testing::Test {
 protected:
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
    EXPECT_EQ(testDialogCheckState(11), BST_CHECKED);
  }
}

TEST_F(DialogTest, UnknownTemplateOrUnendedDialogGiveMinusOne) {
  EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(8), nullptr, recordingDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(&module, "named", nullptr, recordingDialogProc, 0), -1);
  EXPECT_TRUE(messages.empty());
  endOnCommand = false;
  EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, recordingDialogProc, 0), -1);
}

TEST_F(DialogTest, ControlsDieWithTheDialog) {
  HWND seen = nullptr;
  static HWND* seenSlot = nullptr;
  seenSlot = &seen;
  const DLGPROC keep = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) *seenSlot = GetDlgItem(dialog, 10);
    if (message == WM_COMMAND) EndDialog(dialog, 1);
    return TRUE;
  };
  EXPECT_EQ(DialogBoxParamA(&module, MAKEINTRESOURCEA(7), nullptr, keep, 0), 1);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(SendMessageA(seen, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(EndDialog(seen, 1));
}

}  // namespace
}  // namespace kro
