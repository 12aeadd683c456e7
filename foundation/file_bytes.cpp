// Whole-file reads for the picture decoders.
#include "foundation/file_bytes.h"

#include <cstdio>
#include <cstdlib>

namespace kro {

uint8_t* readFileBytes(const char* path, size_t* size) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  size_t capacity = 1 << 16;
  size_t used = 0;
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(capacity));
  while (bytes) {
    used += std::fread(bytes + used, 1, capacity - used, f);
    if (used < capacity) break;
    capacity *= 2;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(bytes, capacity));
    if (!grown) std::free(bytes);
    bytes = grown;
  }
  const bool failed = bytes == nullptr || std::ferror(f);
  std::fclose(f);
  if (failed) {
    std::free(bytes);
    return nullptr;
  }
  *size = used;
  return bytes;
}

}  // namespace kro
