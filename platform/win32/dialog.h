// Modal dialogs from a module's templates. What the user does is decided
// before the dialog procedure hears of it: the SDL message box with the
// template's buttons, KRO_RESOLUTION, or, headless, the default button at once.
// Either way the procedure gets the messages a user would cause:
// WM_INITDIALOG, a radio's WM_COMMAND then WM_COMMAND IDOK, or IDOK alone, or
// IDCANCEL when the box was closed.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// Runs the dialog whose template has the given resource number; returns the
// value given to EndDialog, or -1 when there is no such template or the
// procedure never ended the dialog.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM initParameter);
HWND GetDlgItem(HWND dialog, int controlId);
BOOL EndDialog(HWND dialog, INT_PTR result);

}  // namespace kro
