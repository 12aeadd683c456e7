// Window classes, the window table and the default window procedure.
#include "platform/win32/window.h"

#include "platform/backend/video.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_table.h"

#include <strings.h>

#include <cstring>

namespace kro {

namespace {

// Keeps the registered classes and the window objects in two fixed arrays and carries out the
// window calls on them. A class must be registered before CreateWindowExA can find it; creation
// opens the video window, takes a table slot and copies the class's procedure into it.
// SendMessageA then routes a message by the object's kind, and DefWindowProcA turns WM_CLOSE into
// destroyWindow. Handles are addresses of table slots, and a slot is reused once its window is
// dead.
constexpr int kMaxClasses = 8;
// The desktop, one top-level window, one dialog and its controls, with room to spare.
constexpr int kMaxWindows = 32;

struct ClassEntry {
  bool used = false;
  char name[64] = {};
  WNDCLASSA description{};
};

ClassEntry classes[kMaxClasses];
WindowObject windows[kMaxWindows];
GdiObject* const kNoObject = nullptr;
// Stock brushes are told apart by address only.
char stockBrushes[2];

// Slot 0 is set up on the first call; allocation and reset both start at slot 1, so the desktop
// keeps it.
HWND desktop() {
  WindowObject& object = windows[0];
  if (object.kind == WindowKind::Free) {
    object.kind = WindowKind::Desktop;
    object.alive = true;
  }
  return &object;
}

const ClassEntry* findClass(LPCSTR name) {
  // A numeric id is not a readable address, so it is turned away before strcasecmp.
  if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
  for (const ClassEntry& entry : classes) {
    if (entry.used && strcasecmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

HWND allocateWindow(WindowKind kind) {
  for (int i = 1; i < kMaxWindows; ++i) {
    if (windows[i].kind != WindowKind::Free && windows[i].alive) continue;
    // Wipes what the previous window left; a stale destroying flag would make destroyWindow return
    // at once.
    windows[i] = WindowObject{};
    windows[i].kind = kind;
    windows[i].alive = true;
    return &windows[i];
  }
  return nullptr;
}

bool isLiveWindow(HWND window) {
  // The range checks come before the read of alive, so a pointer from outside the table is not
  // followed.
  return window != nullptr && window >= &windows[0] && window < &windows[kMaxWindows] && window->alive;
}

HWND findControl(HWND dialog, int controlId) {
  for (WindowObject& object : windows) {
    if (object.alive && object.kind == WindowKind::Control && object.parent == dialog &&
        object.controlId == controlId)
      return &object;
  }
  return nullptr;
}

HWND inputWindow() {
  for (WindowObject& object : windows) {
    if (object.alive && object.kind == WindowKind::TopLevel) return &object;
  }
  return nullptr;
}

void destroyWindow(HWND window) {
  if (!isLiveWindow(window) || window->destroying || window->kind == WindowKind::Desktop) return;
  // Set before WM_DESTROY goes out, so a handler that destroys the window again returns above
  // instead of recursing. The window stays alive until the handler is done.
  window->destroying = true;
  if (window->kind == WindowKind::TopLevel) {
    if (window->procedure != nullptr) window->procedure(window, WM_DESTROY, 0, 0);
    videoDestroyWindow();
  }
  window->alive = false;
}

void resetWindowTable() {
  // Clears the slots directly, so no procedure receives WM_DESTROY.
  for (int i = 1; i < kMaxWindows; ++i) windows[i] = WindowObject{};
  for (ClassEntry& entry : classes) entry = ClassEntry{};
  videoDestroyWindow();
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  // Names of up to 63 characters fit with their terminator, which keeps the strcpy below in
  // bounds. Names differing only in case count as duplicates.
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      IS_INTRESOURCE(windowClass->lpszClassName) ||
      std::strlen(windowClass->lpszClassName) >= sizeof classes[0].name ||
      findClass(windowClass->lpszClassName) != nullptr)
    return 0;
  for (int i = 0; i < kMaxClasses; ++i) {
    ClassEntry& entry = classes[i];
    if (entry.used) continue;
    entry.used = true;
    std::strcpy(entry.name, windowClass->lpszClassName);
    entry.description = *windowClass;
    entry.description.lpszClassName = entry.name;
    // Slot 2 gives 0xC002; the base keeps a valid atom apart from the 0 of a failure.
    return static_cast<ATOM>(0xC000 + i);
  }
  return 0;
}

HGDIOBJ GetStockObject(int object) {
  if (object == WHITE_BRUSH) return reinterpret_cast<HGDIOBJ>(&stockBrushes[0]);
  if (object == BLACK_BRUSH) return reinterpret_cast<HGDIOBJ>(&stockBrushes[1]);
  return kNoObject;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
  const ClassEntry* entry = findClass(className);
  if (entry == nullptr || (style & WS_CHILD) != 0 || width < 0 || height < 0) return nullptr;
  if (inputWindow() != nullptr) return nullptr;  // the backends show one window
  const char* title = windowName != nullptr ? windowName : "";
  if (!videoCreateWindow(title, x, y, width, height)) return nullptr;
  HWND window = allocateWindow(WindowKind::TopLevel);
  if (window == nullptr) {
    videoDestroyWindow();
    return nullptr;
  }
  window->procedure = entry->description.lpfnWndProc;
  // Right and bottom are exclusive: x 10 and width 640 give right 650, and GetClientRect subtracts
  // back to 640.
  window->bounds = RECT{x, y, x + width, y + height};
  // Runs the window's procedure for the activation messages before the caller has the handle.
  if ((style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  return window;
}

BOOL ShowWindow(HWND window, int command) {
  if (!isLiveWindow(window) || window->kind != WindowKind::TopLevel) return FALSE;
  const BOOL wasVisible = window->visible ? TRUE : FALSE;
  window->visible = command != SW_HIDE;
  videoShowWindow(window->visible);
  if (window->visible && !window->activated) {
    // Set before sending, so a nested ShowWindow does not activate twice; hiding leaves it set.
    window->activated = true;
    SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) { return isLiveWindow(window) ? TRUE : FALSE; }

HWND GetDesktopWindow() { return desktop(); }

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  if (window == desktop()) {
    int width = 0;
    int height = 0;
    videoDesktopSize(&width, &height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
  }
  if (!isLiveWindow(window)) return FALSE;
  *rect = RECT{0, 0, window->bounds.right - window->bounds.left, window->bounds.bottom - window->bounds.top};
  return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    destroyWindow(window);
  } else if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT) != 0) {
    // Sent rather than destroyed here, so the window's own procedure sees WM_CLOSE first and may
    // keep the window open.
    SendMessageA(window, WM_CLOSE, 0, 0);
  }
  return 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!isLiveWindow(window)) return 0;
  switch (window->kind) {
    case WindowKind::TopLevel:
      return window->procedure != nullptr ? window->procedure(window, message, wParam, lParam)
                                          : DefWindowProcA(window, message, wParam, lParam);
    case WindowKind::Dialog:
      return window->dialogProcedure != nullptr
                 ? window->dialogProcedure(window, message, wParam, lParam)
                 : 0;
    case WindowKind::Control:
      // Stores the state of this control only; other buttons of the dialog keep theirs.
      if (message == BM_SETCHECK) window->checkState = wParam;
      return message == BM_GETCHECK ? static_cast<LRESULT>(window->checkState) : 0;
    default:
      return 0;
  }
}

}  // namespace kro
