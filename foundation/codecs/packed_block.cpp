// Packed blocks: the five byte filters around the deflate codec.
#include "foundation/codecs/packed_block.h"

#include <cstdlib>
#include <cstring>

#include "foundation/codecs/deflate.h"

namespace kro {

namespace {

// Bytes each filter stores unchanged at the start of the data.
constexpr uint32_t kFilterHead[5] = {0, 2, 1, 4, 3};

// Delta against the byte `stride` places back; the first `stride` bytes stay.
void deltaEncode(uint8_t* d, const uint8_t* s, uint32_t size, uint32_t stride) {
  for (uint32_t i = 0; i < size; ++i) d[i] = i < stride ? s[i] : uint8_t(s[i] - s[i - stride]);
}

void deltaDecode(uint8_t* s, uint32_t size, uint32_t stride) {
  for (uint32_t i = stride; i < size; ++i) s[i] = uint8_t(s[i] + s[i - stride]);
}

PackedBlock* pack(const uint8_t* data, uint32_t size, uint32_t filter, uint32_t stride) {
  uint8_t* filtered = static_cast<uint8_t*>(std::malloc(size_t(size) + 1));
  if (!filtered) return nullptr;
  if (stride == 0) {
    if (size) std::memcpy(filtered, data, size);
  } else {
    deltaEncode(filtered, data, size, stride);
  }
  uint8_t* stream = kro::deflate(filtered, size);
  std::free(filtered);
  if (!stream) return nullptr;
  PackedBlock* block = static_cast<PackedBlock*>(std::malloc(sizeof(PackedBlock)));
  if (!block) {
    std::free(stream);
    return nullptr;
  }
  *block = PackedBlock{filter, deflatePackedSize, size, stream};
  return block;
}

}  // namespace

PackedBlock* packRaw(const uint8_t* data, uint32_t size) { return pack(data, size, 0, 0); }
PackedBlock* packDelta1(const uint8_t* data, uint32_t size) { return pack(data, size, 2, 1); }
PackedBlock* packDelta4(const uint8_t* data, uint32_t size) { return pack(data, size, 3, 4); }
PackedBlock* packDelta3(const uint8_t* data, uint32_t size) { return pack(data, size, 4, 3); }

uint8_t* unpackBlock(const PackedBlock* block) {
  const uint32_t filter = block->filter;
  const uint32_t rawSize = block->rawSize;
  if (filter > 4 || rawSize < kFilterHead[filter] || (filter == 1 && rawSize % 2 != 0)) return nullptr;
  if (rawSize == 0) return static_cast<uint8_t*>(std::malloc(1));
  // The buffer grows as the stream fills it: a stream that claims a large size
  // and fails early costs what it produced, not what it claimed.
  GrowingOutput output;
  inflateOutputLimit = rawSize;
  uint32_t produced = 0;
  if (!inflateGrowing(block->data, block->packedSize, &output, 0, &produced) || produced != rawSize) {
    std::free(output.data);
    return nullptr;
  }
  uint8_t* inflated = output.data;
  switch (filter) {
    case 1: {
      // Re-interleave the two byte planes, then undo the stride-2 delta.
      uint8_t* joined = static_cast<uint8_t*>(std::malloc(size_t(rawSize) + 1));
      if (!joined) break;
      const uint32_t half = rawSize / 2;
      for (uint32_t i = 0; i < half; ++i) {
        joined[2 * i] = inflated[i];
        joined[2 * i + 1] = inflated[half + i];
      }
      std::free(inflated);
      inflated = joined;
      deltaDecode(inflated, rawSize, 2);
      return inflated;
    }
    case 2:
      deltaDecode(inflated, rawSize, 1);
      return inflated;
    case 3:
      deltaDecode(inflated, rawSize, 4);
      return inflated;
    case 4:
      deltaDecode(inflated, rawSize, 3);
      return inflated;
    default:
      return inflated;
  }
  std::free(inflated);
  return nullptr;
}

}  // namespace kro
