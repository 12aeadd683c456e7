// Files: deleting one by name.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// TRUE when the file existed and is gone; directories are refused.
BOOL DeleteFileA(LPCSTR path);

}  // namespace kro
