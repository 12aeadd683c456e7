// The Windows GUID record: interface and device identifiers.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// Identifiers are compared by value, field by field, so two separate copies of the same id count
// as equal wherever they are stored.
struct GUID {
  DWORD data1;
  WORD data2;
  WORD data3;
  BYTE data4[8];
};
using IID = GUID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.data4[i] != b.data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// Bit 31 is set, which marks an HRESULT as a failure.
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

}  // namespace kro
