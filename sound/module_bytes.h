// A bounded cursor over a module file held in memory: every read past the end
// marks the cursor failed and yields zeros, so the readers check once per step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kro {

struct ModuleBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;  // never beyond size
  bool failed = false;

  size_t left() const { return size - at; }
  bool take(size_t n) {
    if (failed || n > left()) {
      failed = true;
      return false;
    }
    at += n;
    return true;
  }
  uint8_t u8() { return take(1) ? data[at - 1] : 0; }
  uint16_t u16le() { return take(2) ? static_cast<uint16_t>(data[at - 2] | data[at - 1] << 8) : 0; }
  uint16_t u16be() { return take(2) ? static_cast<uint16_t>(data[at - 2] << 8 | data[at - 1]) : 0; }
  uint32_t u32le() {
    if (!take(4)) return 0;
    const uint8_t* p = data + at - 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  void copy(void* to, size_t n) {
    if (take(n)) std::memcpy(to, data + at - n, n);
  }
  // Skips a count read from the file; a negative one fails.
  void skip(int64_t n) {
    if (n < 0) failed = true;
    else take(static_cast<size_t>(n));
  }
  void seek(size_t offset) {
    if (offset > size) failed = true;
    else at = offset;
  }
};

}  // namespace kro
