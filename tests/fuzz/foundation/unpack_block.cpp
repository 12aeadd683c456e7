// Feeds arbitrary packed blocks to unpackBlock: a little-endian filter number
// and raw size (kept below 1 MB), then the deflate stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/codecs/packed_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  kro::PackedBlock block{};
  std::memcpy(&block.filter, data, 4);
  std::memcpy(&block.rawSize, data + 4, 4);
  block.rawSize &= 0xfffff;
  block.packedSize = uint32_t(size - 8);
  block.data = const_cast<uint8_t*>(data + 8);
  std::free(kro::unpackBlock(&block));
  return 0;
}
