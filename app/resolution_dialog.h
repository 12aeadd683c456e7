// The resolution dialog (resource 101 of the program module) and its procedure.
#pragma once

#include "platform/win32/resources.h"
#include "platform/win32/win32_types.h"

namespace kro {

constexpr int kResolutionDialogId = 101;
constexpr int kRadio640 = 1000;
constexpr int kRadio800 = 1001;
constexpr int kRadio1024 = 1002;
constexpr int kRadio1280 = 1003;  // handled, but the template has no such control

// The program module: its instance handle carries the dialog template.
extern ModuleInstance programModule;

INT_PTR resolutionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kro
