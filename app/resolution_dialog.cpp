// The resolution dialog's template and procedure.
#include "app/resolution_dialog.h"

#include "app/shell_state.h"
#include "platform/win32/dialog.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"

namespace kro {

namespace {

// Describes the size dialog as data and turns its button clicks into the shell's start-up globals.
// The item table feeds the dialog template, which programModule makes reachable through the
// instance handle. The procedure sets defaults when the dialog opens and records a size click at
// once; closing only decides whether dialogAccepted becomes 1.
constexpr DWORD kRadioStyle = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr WORD kFrench = 0x040C;

const DialogItemTemplate kResolutionItems[] = {
    {kRadio640, kRadioStyle, "640 x 480", 16, 13, 50, 8},
    {kRadio800, kRadioStyle, "800 x 600", 16, 23, 49, 9},
    {kRadio1024, kRadioStyle, "1024 x 768", 16, 34, 54, 8},
    {IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, "Run", 81, 7, 39, 50},
};

const DialogTemplate kResolutionDialog = {
    kResolutionDialogId,
    kFrench,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    "Wendru",
    "MS Sans Serif",
    8,
    127,
    64,
    kResolutionItems,
    static_cast<int>(sizeof kResolutionItems / sizeof kResolutionItems[0]),
};

const DialogTemplate* const kProgramDialogs[] = {&kResolutionDialog};

struct SizeChoice {
  int control;
  int32_t width;
  int32_t height;
};

// The template lacks 1003, so its 1280 x 1024 is never chosen in the show.
const SizeChoice kSizeChoices[] = {
    {kRadio640, 640, 480}, {kRadio800, 800, 600}, {kRadio1024, 1024, 768}, {kRadio1280, 1280, 1024}};

// Checks one radio button and clears the others.
void selectRadio(HWND dialog, int control) {
  for (const SizeChoice& choice : kSizeChoices) {
    SendMessageA(GetDlgItem(dialog, choice.control), BM_SETCHECK,
                 choice.control == control ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

}  // namespace

// The 1 is the length of kProgramDialogs and must follow it when a dialog is added.
ModuleInstance programModule = {kProgramDialogs, 1};

INT_PTR resolutionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Only Run sets this to 1, so after any other way out WinMain returns before it creates a
    // window.
    dialogAccepted = 0;
    // Must agree with the radio checked below: Run pressed without a size click keeps these
    // values.
    chosenWidth = 1024;
    chosenHeight = 768;
    SendMessageA(GetDlgItem(dialog, kRadio640), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(dialog, kRadio800), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(dialog, kRadio1024), BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int control = LOWORD(wParam);
  if (control == IDOK) {
    dialogAccepted = 1;
    EndDialog(dialog, 1);
    return TRUE;
  }
  // A clicked size stays in chosenWidth and chosenHeight, but WinMain tests dialogAccepted, still
  // 0 here, and ignores the 2.
  if (control == IDCANCEL) {
    EndDialog(dialog, 2);
    return TRUE;
  }
  // Control 1001, for example, matches the second row: the size becomes 800 x 600 and only that
  // radio stays checked.
  for (const SizeChoice& choice : kSizeChoices) {
    if (choice.control != control) continue;
    chosenWidth = choice.width;
    chosenHeight = choice.height;
    selectRadio(dialog, control);
  }
  return FALSE;
}

}  // namespace kro
