// Window classes, the one top-level window, stock objects and sending messages.
// A window's procedure runs on the main thread: from DispatchMessageA, from
// SendMessageA, and for the messages the system sends while a call runs.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// Registers a class by its name (a name already registered is refused with 0).
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// The stock objects; only the brushes exist, others give null.
HGDIOBJ GetStockObject(int object);
// One popup window of a registered class. With the SDL backend it is a real
// borderless window; headless it exists only here. Null for an unknown class.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter);
// Shows or hides; the first show activates the window (WM_ACTIVATEAPP, WM_ACTIVATE).
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
HWND GetDesktopWindow();
BOOL GetClientRect(HWND window, RECT* rect);
// The default answers: WM_CLOSE destroys the window (WM_DESTROY follows);
// Alt+F4 (WM_SYSKEYDOWN of F4 with Alt) sends WM_CLOSE; everything else 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure (or a dialog's, or a button's handling) at once.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kro
