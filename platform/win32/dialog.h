// Modal dialogs from a module's templates. With a display the dialog is shown
// in a window of its own, drawn from its template, and the procedure hears what
// the person does: a radio's WM_COMMAND, the default button's on Return,
// IDCANCEL on Escape, the close box or SIGINT/SIGTERM. Otherwise the answer is
// decided first (KRO_RESOLUTION, or headless the default button at once) and
// the procedure gets the messages a user would cause: WM_INITDIALOG, a radio's
// WM_COMMAND then WM_COMMAND IDOK, or IDOK alone.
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
