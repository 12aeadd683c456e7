// Inside the Windows stand-in: the table of window objects (the desktop, the
// main window, a dialog and its controls) shared by the window, dialog, cursor
// and message-queue code. Not for the engine.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

enum class WindowKind { Free, Desktop, TopLevel, Dialog, Control };

struct WindowObject {
  WindowKind kind = WindowKind::Free;
  bool alive = false;
  WNDPROC procedure = nullptr;       // top-level windows
  DLGPROC dialogProcedure = nullptr;  // dialogs
  HWND parent = nullptr;             // controls: their dialog
  int controlId = 0;
  WPARAM checkState = 0;  // radio buttons
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  RECT bounds{0, 0, 0, 0};  // screen coordinates
  bool visible = false;
  bool activated = false;   // WM_ACTIVATE sent by the first show
  bool destroying = false;
};

// A fresh live object of the kind, or null when the table is full.
HWND allocateWindow(WindowKind kind);
bool isLiveWindow(HWND window);
// The live control of a dialog with that id, or null.
HWND findControl(HWND dialog, int controlId);
// The live top-level window that receives input, or null.
HWND inputWindow();
// Destroys a window: WM_DESTROY to a top-level window's procedure, then the
// object dies and its video window closes. Harmless on a dead handle.
void destroyWindow(HWND window);
// Frees every object but the desktop (test reset).
void resetWindowTable();

// The cursor position in screen pixels, as the last mouse move left it.
void recordCursorPosition(int x, int y);
POINT cursorPosition();
bool cursorHidden();
// Cursor back at 0, 0 and shown (test reset).
void resetCursor();
// No dialog choice or shown test dialog, no picture (dialog.cpp).
void resetDialogs();

}  // namespace kro
