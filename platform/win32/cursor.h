// The mouse cursor: shown or hidden, its position in screen pixels.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// Null hides the cursor; any cursor shows it. Returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL SetCursorPos(int x, int y);

}  // namespace kro
