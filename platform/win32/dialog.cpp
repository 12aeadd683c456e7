// Running a dialog template through its procedure: shown to a person in a
// window of its own, or answered without one.
#include "platform/win32/dialog.h"

#include "platform/backend/environment.h"
#include "platform/backend/video.h"
#include "platform/testing.h"
#include "platform/win32/dialog_layout.h"
#include "platform/win32/dialog_paint.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"
#include "platform/win32/window_table.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace kro {

namespace {

constexpr int kNoChoice = 0;
constexpr int kMaxRecordedChecks = 16;

struct DialogState {
  int testChoice = kNoChoice;
  bool testShown = false;  // shown in memory to testEvents instead of on the screen
  std::vector<DialogEvent> testEvents;
  size_t nextTestEvent = 0;
  DialogPicture picture;  // the last picture shown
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

bool isRadio(const DialogItemTemplate& item) { return (item.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON; }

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

// The control the dialog is answered with when nobody is asked: the test's
// choice, KRO_RESOLUTION's radio, or headless the default button. kNoChoice
// when the dialog is to be shown.
int presetChoice(const DialogTemplate& dialog) {
  if (dialogs.testShown) return kNoChoice;
  if (dialogs.testChoice != kNoChoice) return dialogs.testChoice;
  const PlatformSettings& settings = platformSettings();
  if (settings.resolutionWidth > 0) {
    const int radio = radioForSize(dialog, settings.resolutionWidth, settings.resolutionHeight);
    if (radio != 0) return radio;
    platformNotice("KRO_RESOLUTION names no choice of the dialog; refused");
  }
  return videoIsHeadless() ? IDOK : kNoChoice;
}

void sendCommand(HWND dialog, int controlId) {
  if (dialog->dialogEnded) return;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(controlId), BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, controlId)));
}

// The preset choice as the messages a user would cause: a radio's click then "Run".
void answerWithoutShowing(HWND dialog, const DialogTemplate& dialogTemplate, int choice) {
  bool choseRadio = false;
  for (int i = 0; i < dialogTemplate.itemCount; ++i)
    choseRadio = choseRadio || (isRadio(dialogTemplate.items[i]) && dialogTemplate.items[i].id == choice);
  if (choseRadio) {
    sendCommand(dialog, choice);
    sendCommand(dialog, IDOK);
  } else {
    sendCommand(dialog, choice == IDOK ? IDOK : IDCANCEL);
  }
}

// The pointer's hold on a control: pressed on it, not yet released.
struct PointerHold {
  int heldItem = -1;
  int pressedItem = -1;  // heldItem while the pointer is over it: drawn pushed in
};

// A click on an item: an auto radio button checks itself and clears the
// others before the dialog hears of it (the templates here have one group).
void clickItem(HWND dialog, const DialogTemplate& dialogTemplate, int index) {
  const DialogItemTemplate& clicked = dialogTemplate.items[index];
  if (isRadio(clicked)) {
    for (int i = 0; i < dialogTemplate.itemCount; ++i) {
      if (!isRadio(dialogTemplate.items[i])) continue;
      SendMessageA(GetDlgItem(dialog, dialogTemplate.items[i].id), BM_SETCHECK,
                   i == index ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  sendCommand(dialog, clicked.id);
}

// Return presses the default push button, as a dialog manager does.
int defaultButton(const DialogTemplate& dialogTemplate) {
  for (int i = 0; i < dialogTemplate.itemCount; ++i)
    if ((dialogTemplate.items[i].style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return dialogTemplate.items[i].id;
  return IDOK;
}

// Handles one event; true when the picture may have changed.
bool handleEvent(HWND dialog, const DialogTemplate& dialogTemplate, const DialogEvent& event, PointerHold* hold) {
  switch (event.kind) {
    case DialogEventKind::PointerDown:
      hold->heldItem = dialogItemAt(dialogTemplate, event.x, event.y);
      hold->pressedItem = hold->heldItem;
      return true;
    case DialogEventKind::PointerMove: {
      if (hold->heldItem < 0) return false;
      const int pressed = dialogItemAt(dialogTemplate, event.x, event.y) == hold->heldItem ? hold->heldItem : -1;
      const bool changed = pressed != hold->pressedItem;
      hold->pressedItem = pressed;
      return changed;
    }
    case DialogEventKind::PointerUp: {
      const int held = hold->heldItem;
      *hold = PointerHold{};
      // A click counts only where the press began, as with any button.
      if (held >= 0 && dialogItemAt(dialogTemplate, event.x, event.y) == held) clickItem(dialog, dialogTemplate, held);
      return true;
    }
    case DialogEventKind::KeyDown:
      if (event.virtualKey == VK_RETURN) sendCommand(dialog, defaultButton(dialogTemplate));
      if (event.virtualKey == VK_ESCAPE) sendCommand(dialog, IDCANCEL);
      return true;
    case DialogEventKind::Close:
      sendCommand(dialog, IDCANCEL);
      return true;
    case DialogEventKind::None:
      break;
  }
  return false;
}

void showPicture(HWND dialog, const DialogTemplate& dialogTemplate, int pressedItem) {
  std::vector<WPARAM> checks(static_cast<size_t>(dialogTemplate.itemCount), BST_UNCHECKED);
  for (int i = 0; i < dialogTemplate.itemCount; ++i) {
    const HWND control = GetDlgItem(dialog, dialogTemplate.items[i].id);
    checks[static_cast<size_t>(i)] = control != nullptr ? control->checkState : BST_UNCHECKED;
  }
  paintDialog(dialogTemplate, checks.data(), pressedItem, &dialogs.picture);
  if (!dialogs.testShown) videoShowDialog(dialogs.picture.pixels.data());
}

// False when the event source is gone (the test's events ran out).
bool nextEvent(DialogEvent* event) {
  if (!dialogs.testShown) {
    *event = videoNextDialogEvent();
    return true;
  }
  if (dialogs.nextTestEvent >= dialogs.testEvents.size()) return false;
  *event = dialogs.testEvents[dialogs.nextTestEvent++];
  return true;
}

// The modal loop: paint, wait for the person, until the procedure ends the
// dialog. False when no window can show it.
bool runShown(HWND dialog, const DialogTemplate& dialogTemplate) {
  int width = 0;
  int height = 0;
  dialogClientSize(dialogTemplate, &width, &height);
  if (!dialogs.testShown && !videoOpenDialog(dialogTemplate.caption, width, height)) return false;
  PointerHold hold;
  bool changed = true;
  while (!dialog->dialogEnded) {
    if (changed) showPicture(dialog, dialogTemplate, hold.pressedItem);
    DialogEvent event;
    if (!nextEvent(&event)) {
      sendCommand(dialog, IDCANCEL);
      break;
    }
    changed = handleEvent(dialog, dialogTemplate, event, &hold);
  }
  if (!dialogs.testShown) videoCloseDialog();
  return true;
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

  const int choice = presetChoice(*dialogTemplate);
  HWND firstControl = dialogTemplate->itemCount > 0 ? GetDlgItem(dialog, dialogTemplate->items[0].id) : nullptr;
  SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), initParameter);
  if (choice != kNoChoice) {
    answerWithoutShowing(dialog, *dialogTemplate, choice);
  } else if (!runShown(dialog, *dialogTemplate)) {
    platformNotice("the dialog cannot be shown; its default button is taken");
    sendCommand(dialog, IDOK);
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

void testShowDialog(std::vector<DialogEvent> events) {
  dialogs.testShown = true;
  dialogs.testEvents = std::move(events);
  dialogs.nextTestEvent = 0;
}

void resetDialogs() { dialogs = DialogState{}; }

const DialogPicture& testDialogPicture() { return dialogs.picture; }

WPARAM testDialogCheckState(int controlId) {
  for (int i = 0; i < dialogs.recordedCount; ++i) {
    if (dialogs.recordedIds[i] == controlId) return dialogs.recordedChecks[i];
  }
  return 0;
}

}  // namespace kro
