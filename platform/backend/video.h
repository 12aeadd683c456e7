// The video backend: the SDL2 window or the headless stand-in. Chosen once, on
// first use: KRO_VIDEO, else SDL when a display is available; when SDL cannot
// open one the choice falls back to headless with a one-line notice.
#pragma once

#include "platform/win32/dialog_input.h"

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

// The dialog window: decorated, with the caption and a close box, centred on
// the desktop, its client area the given size. One at a time; false when it
// cannot be shown (headless, or the window system refuses).
bool videoOpenDialog(const char* caption, int width, int height);
// Shows the dialog's picture (X8R8G8B8, width x height as opened).
void videoShowDialog(const uint32_t* pixels);
// Waits a short while for the next thing the person does to the dialog;
// DialogEventKind::None when nothing happened.
DialogEvent videoNextDialogEvent();
void videoCloseDialog();

// Shows one frame in the window, scaled to it with the aspect kept.
void videoPresent(const uint32_t* pixels, int width, int height, int pitchBytes);

// Closes the window and the video system (process exit).
void videoShutdown();

}  // namespace kro
