// The memory behind vertex and index buffers: zero-filled bytes of a fixed
// size, owned by the buffer's storage (platform/d3d9/resources.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

class ZeroedBytes {
 public:
  ZeroedBytes() = default;
  ~ZeroedBytes();
  ZeroedBytes(const ZeroedBytes&) = delete;
  ZeroedBytes& operator=(const ZeroedBytes&) = delete;

  // Replaces the bytes by count zeroes; size() is 0 when the memory could not
  // be had.
  void assign(size_t count);
  uint8_t* data() { return memory; }
  const uint8_t* data() const { return memory; }
  size_t size() const { return length; }

 private:
  void release();

  uint8_t* memory = nullptr;
  size_t length = 0;
  bool mapped = false;  // from mmap, else from calloc
};

}  // namespace kro
