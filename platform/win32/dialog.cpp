// Running a dialog template through its procedure.
#include "platform/win32/dialog.h"

#include "platform/backend/environment.h"
#include "platform/backend/video.h"
#include "platform/testing.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window.h"
#include "platform/win32/window_table.h"

#include <cstdio>

namespace kro {

namespace {

constexpr int kNoChoice = 0;
constexpr int kMaxRecordedChecks = 16;

struct DialogState {
  int testChoice = kNoChoice;
  int recordedIds[kMaxRecordedChecks] = {};
  WPARAM recordedChecks[kMaxRecordedChecks] = {};
  int recordedCount = 0;
};

DialogState dialogs;

const DialogTemplate* findTemplate(HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr || name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
  for (int i = 0; i < instance->dialogCount; ++i) {
    if (instance->dialogs[i] != nullptr && instance->dialogs[i]->resourceId == id) return instance->dialogs[i];
  }
  return nullptr;
}

bool isRadio(const DialogItemTemplate& item) { return (item.style & 0xF) == BS_AUTORADIOBUTTON; }

// The radio whose text names the size ("640 x 480"), or 0.
int radioForSize(const DialogTemplate& dialog, int width, int height) {
  for (int i = 0; i < dialog.itemCount; ++i) {
    int itemWidth = 0;
    int itemHeight = 0;
    if (isRadio(dialog.items[i]) && dialog.items[i].text != nullptr &&
        std::sscanf(dialog.items[i].text, "%d x %d", &itemWidth, &itemHeight) == 2 && itemWidth == width &&
        itemHeight == height)
      return dialog.items[i].id;
  }
  return 0;
}

// The control the user chose: a radio, IDOK or IDCANCEL.
int userChoice(const DialogTemplate& dialog) {
  if (dialogs.testChoice != kNoChoice) return dialogs.testChoice;
  const PlatformSettings& settings = platformSettings();
  if (settings.resolutionWidth > 0) {
    const int radio = radioForSize(dialog, settings.resolutionWidth, settings.resolutionHeight);
    if (radio != 0) return radio;
    platformNotice("KRO_RESOLUTION names no choice of the dialog; refused");
  }
  if (!videoIsHeadless()) {
    const int chosen = videoAskDialog(dialog);
    if (chosen >= 0) return chosen;
    platformNotice("the dialog cannot be shown; its default button is taken");
  }
  return IDOK;
}

void sendCommand(HWND dialog, int controlId) {
  if (dialog->dialogEnded) return;
  SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(controlId),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, controlId)));
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND, DLGPROC procedure,
                        LPARAM initParameter) {
  const DialogTemplate* dialogTemplate = findTemplate(instance, templateName);
  if (dialogTemplate == nullptr || procedure == nullptr) return -1;
  HWND dialog = allocateWindow(WindowKind::Dialog);
  if (dialog == nullptr) return -1;
  dialog->dialogProcedure = procedure;
  for (int i = 0; i < dialogTemplate->itemCount; ++i) {
    HWND control = allocateWindow(WindowKind::Control);
    if (control == nullptr) break;
    control->parent = dialog;
    control->controlId = dialogTemplate->items[i].id;
  }

  const int choice = userChoice(*dialogTemplate);
  HWND firstControl = dialogTemplate->itemCount > 0 ? GetDlgItem(dialog, dialogTemplate->items[0].id) : nullptr;
  SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), initParameter);
  bool choseRadio = false;
  for (int i = 0; i < dialogTemplate->itemCount; ++i)
    choseRadio = choseRadio || (isRadio(dialogTemplate->items[i]) && dialogTemplate->items[i].id == choice);
  if (choseRadio) {
    sendCommand(dialog, choice);
    sendCommand(dialog, IDOK);
  } else {
    sendCommand(dialog, choice == IDOK ? IDOK : IDCANCEL);
  }
  const INT_PTR result = dialog->dialogEnded ? dialog->dialogResult : -1;

  dialogs.recordedCount = 0;
  for (int i = 0; i < dialogTemplate->itemCount && i < kMaxRecordedChecks; ++i) {
    const HWND control = GetDlgItem(dialog, dialogTemplate->items[i].id);
    dialogs.recordedIds[i] = dialogTemplate->items[i].id;
    dialogs.recordedChecks[i] = control != nullptr ? control->checkState : 0;
    dialogs.recordedCount = i + 1;
  }
  for (int i = 0; i < dialogTemplate->itemCount; ++i) destroyWindow(GetDlgItem(dialog, dialogTemplate->items[i].id));
  destroyWindow(dialog);
  return result;
}

HWND GetDlgItem(HWND dialog, int controlId) {
  if (!isLiveWindow(dialog) || dialog->kind != WindowKind::Dialog) return nullptr;
  return findControl(dialog, controlId);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!isLiveWindow(dialog) || dialog->kind != WindowKind::Dialog) return FALSE;
  dialog->dialogEnded = true;
  dialog->dialogResult = result;
  return TRUE;
}

void testSetDialogChoice(int controlId) { dialogs.testChoice = controlId; }

WPARAM testDialogCheckState(int controlId) {
  for (int i = 0; i < dialogs.recordedCount; ++i) {
    if (dialogs.recordedIds[i] == controlId) return dialogs.recordedChecks[i];
  }
  return 0;
}

}  // namespace kro
