// The main window's procedure: records keys, buttons, cursor and wheel in
// inputState, hides the cursor, and turns the window's destruction into the
// quit message.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kro
