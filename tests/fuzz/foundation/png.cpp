// Feeds arbitrary bytes to the PNG reader from memory in every alpha mode group.
#include <cstdint>
#include <cstdlib>

#include "foundation/codecs/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kro::Image image{};
  const uint8_t mode = size > 0 ? uint8_t(data[size - 1] % 9) : 0;
  if (kro::loadPngFromMemory(data, size, &image, mode)) std::free(image.pixels);
  return 0;
}
