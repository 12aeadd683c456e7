/*
 * Keeps a copied block of bytes behind a reference count and deletes itself when Release brings
 * the count to zero.
 */
#include "platform/d3dx9/d3dx_buffer.h"

#include <cstring>

namespace kro {

ULONG ID3DXBuffer::AddRef() { return refs.add(); }

ULONG ID3DXBuffer::Release() {
  if (refs.count == 0) return 0;
  const ULONG count = refs.drop();
  if (count == 0) delete this;
  return count;
}

LPVOID ID3DXBuffer::GetBufferPointer() { return bytes.data(); }
DWORD ID3DXBuffer::GetBufferSize() { return static_cast<DWORD>(bytes.size()); }

ID3DXBuffer* ID3DXBuffer::create(const void* data, size_t size) {
  ID3DXBuffer* buffer = new ID3DXBuffer();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  buffer->bytes.assign(bytes, bytes + size);
  return buffer;
}

// The extra byte carries the terminating NUL, so "abc" makes a buffer of 4 bytes.
ID3DXBuffer* ID3DXBuffer::createText(const char* text) { return create(text, std::strlen(text) + 1); }

}  // namespace kro
