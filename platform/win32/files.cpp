// Deleting files.
#include "platform/win32/files.h"

#include <unistd.h>

namespace kro {

BOOL DeleteFileA(LPCSTR path) { return path != nullptr && unlink(path) == 0 ? TRUE : FALSE; }

}  // namespace kro
