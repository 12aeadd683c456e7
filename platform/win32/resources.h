// Program modules and their dialog resources. A HINSTANCE names a module; the
// module carries its dialog templates, as a resource script would build them
// into the program, so that DialogBoxParamA can find a dialog by number.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// One control of a dialog template; its kind is in the low four style bits
// (BS_DEFPUSHBUTTON, BS_AUTORADIOBUTTON).
struct DialogItemTemplate {
  int id;
  DWORD style;
  const char* text;
  short x, y, width, height;  // dialog units
};

struct DialogTemplate {
  int resourceId;
  WORD language;  // Windows language id of the template
  DWORD style;
  const char* caption;
  const char* fontName;
  int pointSize;
  short width, height;  // dialog units
  const DialogItemTemplate* items;
  int itemCount;
};

struct ModuleInstance {
  const DialogTemplate* const* dialogs;
  int dialogCount;
};

}  // namespace kro
