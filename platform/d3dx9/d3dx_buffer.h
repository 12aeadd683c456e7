// The D3DX buffer: assembled shader code or an error text, reference counted.
#pragma once

#include <vector>

#include "platform/d3d9/ref_count.h"
#include "platform/win32/win32_types.h"

namespace kro {

class ID3DXBuffer {
 public:
  ULONG AddRef();
  ULONG Release();
  LPVOID GetBufferPointer();
  DWORD GetBufferSize();

  // Platform side: a buffer holding a copy of size bytes.
  static ID3DXBuffer* create(const void* data, size_t size);
  // An error text with its terminating NUL.
  static ID3DXBuffer* createText(const char* text);

  std::vector<uint8_t> bytes;
  RefCount refs;
};

using LPD3DXBUFFER = ID3DXBuffer*;

}  // namespace kro
