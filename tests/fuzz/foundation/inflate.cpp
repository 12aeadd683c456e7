// Feeds arbitrary bytes to the deflate decoder: the first two bytes choose the
// output limit, the rest is the stream.
#include <cstdint>
#include <cstdlib>

#include "foundation/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t limit = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
  uint8_t* out = static_cast<uint8_t*>(std::malloc(limit + 1));
  kro::inflateOutputLimit = limit;
  kro::inflate(data + 2, size - 2, out, 0);
  std::free(out);
  return 0;
}
