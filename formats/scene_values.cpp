// Per-value reads and writes of the scene and object files.
#include "formats/scene_values.h"

#include <cstdlib>
#include <cstring>

#include "formats/byte_values.h"

namespace kro {

// Moves single numbers and strings between memory and a C stream, lowest byte first whatever the
// host's own order. Both number functions turn a size other than 1 or 2 into four bytes, so the
// caller's memory must then hold four. Values cross through memcpy, so that memory needs no
// alignment.
bool readValue(void* destination, int size, int /*count*/, FILE* file) {
  const int width = size == 1 || size == 2 ? size : 4;
  uint8_t bytes[4]{};
  const bool complete = std::fread(bytes, 1, static_cast<size_t>(width), file) == static_cast<size_t>(width);
  // A short read may have filled some bytes already; clearing them keeps a cut-off value from
  // passing as a smaller number.
  if (!complete) std::memset(bytes, 0, sizeof bytes);
  if (width == 1) {
    std::memcpy(destination, bytes, 1);
  } else if (width == 2) {
    const uint16_t v = static_cast<uint16_t>(u16At(bytes));
    std::memcpy(destination, &v, 2);
  } else {
    const uint32_t v = u32At(bytes);
    std::memcpy(destination, &v, 4);
  }
  return complete;
}

size_t writeValue(const void* source, int size, int /*count*/, FILE* file) {
  const int width = size == 1 || size == 2 ? size : 4;
  uint32_t value = 0;
  if (width == 1) {
    uint8_t v = 0;
    std::memcpy(&v, source, 1);
    value = v;
  } else if (width == 2) {
    uint16_t v = 0;
    std::memcpy(&v, source, 2);
    value = v;
  } else {
    std::memcpy(&value, source, 4);
  }
  uint8_t bytes[4]{};
  putU32At(bytes, value);
  return std::fwrite(bytes, static_cast<size_t>(width), 1, file);
}

char* readSceneString(FILE* file) {
  constexpr int kBufferBytes = kSceneStringChars + 2;
  char* buffer = static_cast<char*>(std::malloc(kBufferBytes));
  if (buffer == nullptr) return nullptr;
  // n runs up to kSceneStringChars itself, so a string of 4,094 characters still finds its NUL at
  // index 4,094 and the extra 0 takes 4,095, the buffer's last byte.
  for (int n = 0; n <= kSceneStringChars; ++n) {
    const int c = std::fgetc(file);
    if (c == EOF) break;
    buffer[n] = static_cast<char>(c);
    if (c == 0) {
      // Scene files were written for a reader that stores one more 0.
      buffer[n + 1] = 0;
      return buffer;
    }
  }
  std::free(buffer);
  return nullptr;
}

}  // namespace kro
