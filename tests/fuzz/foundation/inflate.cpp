// Feeds arbitrary bytes to the deflate decoder: the first two bytes choose the
// output limit, the rest is the stream. The stream is decoded a second time
// with a lower limit, so that the careful loop takes over from the fast one at
// another place. The bytes the first decode reached are final even when it
// fails later; a second decode that succeeds must give the same ones. A decode
// into a growing output must answer as the first one, with the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/codecs/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t limit = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
  uint8_t* out = static_cast<uint8_t*>(std::malloc(limit + 1));
  kro::inflateOutputLimit = limit;
  uint32_t end = 0;
  const bool ok = kro::inflate(data + 2, size - 2, out, 0, &end);

  kro::GrowingOutput grown;
  uint32_t grownEnd = 0;
  if (kro::inflateGrowing(data + 2, size - 2, &grown, 0, &grownEnd) != ok || grownEnd != end ||
      (end > 0 && std::memcmp(out, grown.data, end) != 0)) {
    __builtin_trap();
  }
  std::free(grown.data);

  // Anything up to 282 bytes lower: just beyond the fast loop's output room.
  const uint32_t cut = limit % 283 + 1;
  if (end > cut) {
    const uint32_t lower = end - cut;
    uint8_t* again = static_cast<uint8_t*>(std::malloc(lower + 1));
    kro::inflateOutputLimit = lower;
    uint32_t againEnd = 0;
    if (kro::inflate(data + 2, size - 2, again, 0, &againEnd) &&
        (againEnd != lower || std::memcmp(out, again, lower) != 0)) {
      __builtin_trap();
    }
    std::free(again);
  }
  std::free(out);
  return 0;
}
