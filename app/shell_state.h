// The shell's start-up values: the size chosen in the resolution dialog, the
// window and instance handles and the desktop's aspect factor. The demo main
// reads them to create the device.
#pragma once

#include "platform/win32/win32_types.h"

#include <cstdint>

namespace kro {

extern int32_t chosenWidth;     // 1024 until the dialog changes it
extern int32_t chosenHeight;    // 768 until the dialog changes it
extern int32_t dialogAccepted;  // 1 once the dialog was closed with "Run"
// When set, the window takes the chosen size and the device is windowed;
// nothing in the show sets it.
extern uint8_t windowedMode;
// Desktop width / height x 0.8, set by WinMain; 1.0 before.
extern float desktopAspectFactor;
extern HWND mainWindow;
extern HINSTANCE programInstance;

}  // namespace kro
