// The reference count every Direct3D and D3DX object carries. Objects keep exact
// counts (tests read them): AddRef and Release answer the count after the change.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

struct RefCount {
  ULONG count = 1;  // the creator's reference

  ULONG add() { return ++count; }
  // The count after the release; 0 means the object must go. Never below 0.
  ULONG drop() { return count > 0 ? --count : 0; }
};

}  // namespace kro
