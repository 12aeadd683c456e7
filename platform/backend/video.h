// The video backend: the SDL2 window or the headless stand-in. Chosen once, on
// first use: KRO_VIDEO, else SDL when a display is available; when SDL cannot
// open one the choice falls back to headless with a one-line notice.
#pragma once

#include "platform/win32/resources.h"

#include <cstdint>

namespace kro {

bool videoIsHeadless();

// The desktop's size: the display's with SDL, a fixed 1024 x 768 headless.
void videoDesktopSize(int* width, int* height);

// The one window: created hidden, borderless, at the given place and size.
bool videoCreateWindow(const char* title, int x, int y, int width, int height);
void videoShowWindow(bool visible);
void videoDestroyWindow();
void videoWindowPosition(int* x, int* y);

void videoShowCursor(bool visible);
void videoWarpCursor(int x, int y);

// Moves the window system's pending events into the input event queue.
void videoPollEvents();

// Asks the user to pick one control of a dialog: the message box with the
// template's radio and push buttons. Returns the control id of the button
// pressed, or IDCANCEL when the box was closed; -1 when it cannot be shown.
int videoAskDialog(const DialogTemplate& dialog);

// Shows one frame in the window, scaled to it with the aspect kept.
void videoPresent(const uint32_t* pixels, int width, int height, int pitchBytes);

// Closes the window and the video system (process exit).
void videoShutdown();

}  // namespace kro
