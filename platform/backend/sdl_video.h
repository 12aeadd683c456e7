// The SDL2 side of the video backend (only platform/backend includes this).
#pragma once

#include "platform/win32/dialog_input.h"

#include <cstdint>

namespace kro {

// Opens SDL's video system; false when no display can be opened, SDL's own
// choice of a driver that shows nothing (offscreen, dummy) included.
bool sdlVideoStart();
void sdlDesktopSize(int* width, int* height);
bool sdlCreateWindow(const char* title, int x, int y, int width, int height);
void sdlShowWindow(bool visible);
void sdlDestroyWindow();
void sdlWindowPosition(int* x, int* y);
void sdlShowCursor(bool visible);
void sdlWarpCursor(int x, int y);
void sdlPollEvents();
bool sdlOpenDialog(const char* caption, int width, int height);
void sdlShowDialog(const uint32_t* pixels);
DialogEvent sdlNextDialogEvent();
void sdlCloseDialog();
void sdlPresent(const uint32_t* pixels, int width, int height, int pitchBytes);
void sdlShutdown();

}  // namespace kro
