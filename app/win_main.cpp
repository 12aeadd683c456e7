// The program's entry point: from the resolution dialog to the demo main.
#include "app/app.h"

#include "platform/win32/cursor.h"
#include "platform/win32/dialog.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "platform/win32/window.h"

namespace kro {

namespace {

// Runs the start-up in a fixed order: window class, modal dialog, window, message drain, then the
// show. The dialog fills the size and acceptance globals before they are read here, and showMain
// finds the window handle already set.
const char kWindowName[] = "*Orvimanta*";
constexpr int kDrainRounds = 50;

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand, ShowMain showMain) {
  programInstance = instance;

  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = GetStockObject(BLACK_BRUSH);
  windowClass.lpszClassName = kWindowName;
  RegisterClassA(&windowClass);

  DialogBoxParamA(instance, MAKEINTRESOURCEA(kResolutionDialogId), GetDesktopWindow(), resolutionDialogProc, 0);
  if (dialogAccepted == 0) return 0;

  SetCursor(nullptr);
  RECT desktop = {};
  GetClientRect(GetDesktopWindow(), &desktop);
  int width = desktop.right - desktop.left;
  int height = desktop.bottom - desktop.top;
  if (windowedMode == 0) {
    // A 1280 x 1024 desktop gives 1.25 x 0.8 = 1.0, a 1920 x 1080 one about 1.42. The window keeps
    // the desktop's size here, whatever the dialog chose.
    desktopAspectFactor = static_cast<float>(width) / static_cast<float>(height) * 0.8f;
  } else {
    width = chosenWidth;
    height = chosenHeight;
  }

  mainWindow = CreateWindowExA(0, kWindowName, kWindowName, WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                               programInstance, nullptr);
  ShowWindow(mainWindow, showCommand);
  UpdateWindow(mainWindow);

  for (int32_t& key : inputState.keyDown) key = 0;

  for (int round = 0; round < kDrainRounds; ++round) {
    MSG message = {};
    // Peek first, because GetMessageA would block on an empty queue.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    // Over 50 rounds these pauses leave late start-up messages roughly 50 ms or more to arrive
    // before the show begins.
    Sleep(1);
  }

  showMain();

  // Never handled: no pump runs after this.
  PostMessageA(mainWindow, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace kro
