// Bounded little-endian reads over an unpacked block, and the block reader.
#include "formats/byte_stream_reader.h"

#include <cstdlib>
#include <cstring>

#include "formats/byte_values.h"
#include "foundation/fresh_memory.h"
#include "foundation/codecs/packed_block.h"
#include "formats/scene_values.h"

namespace kro {

// Moves a cursor through one unpacked block. The typed reads all go through this bounds check, so
// one short read sets failed and makes the following ones yield zero. Refilling the stream
// releases the old buffer first, which also clears failed; strings are found in place and then
// copied out.
bool ByteStreamReader::bytes(void* destination, uint32_t count) {
  if (failed || !copyBounded(destination, data, position, size, count)) {
    failed = true;
    return false;
  }
  return true;
}

bool ByteStreamReader::skip(uint32_t count) {
  if (failed || count > remaining()) {
    failed = true;
    return false;
  }
  position += count;
  return true;
}

uint8_t ByteStreamReader::readU8() { return u8From(*this); }
uint32_t ByteStreamReader::readU16() { return u16From(*this); }
uint32_t ByteStreamReader::readU32() { return u32From(*this); }
float ByteStreamReader::readFloat() { return f32From(*this); }
Vec2 ByteStreamReader::readVec2() { return vec2From(*this); }
Vec3 ByteStreamReader::readVec3() { return vec3From(*this); }

// Freeing null does nothing, so an empty or already released stream may be released again.
void ByteStreamReader::release() {
  std::free(data);
  data = nullptr;
  position = 0;
  size = 0;
  failed = false;
}

bool readPackedBlock(ByteStreamReader* stream, FILE* file, uint64_t bytesLeft) {
  stream->release();
  uint32_t packedSize = 0;
  uint32_t rawSize = 0;
  if (bytesLeft < 8 || !readValue(&packedSize, 4, 1, file) || !readValue(&rawSize, 4, 1, file)) return false;
  if (packedSize == 0 && rawSize == 0) return true;
  if (packedSize == 0 || rawSize == 0) return false;
  if (packedSize > bytesLeft - 8) return false;
  // The constant is 64 bits wide, so the product cannot wrap. A packed size of 10 allows up to
  // 11,352 raw bytes.
  if (rawSize > kMaxInflateRatio * packedSize + kMaxInflateRatio) return false;
  // The inflater may look a little past the stream's last byte.
  constexpr uint32_t kSlack = 16;
  // calloc leaves the slack bytes zero.
  uint8_t* packed = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(packedSize) + kSlack, 1));
  if (packed == nullptr) return false;
  prefaultForWriting(packed, packedSize);
  if (std::fread(packed, 1, packedSize, file) != packedSize) {
    std::free(packed);
    return false;
  }
  const PackedBlock block{0, packedSize, rawSize, packed};
  uint8_t* raw = unpackBlock(&block);
  std::free(packed);
  if (raw == nullptr) return false;
  // The stream is filled only here, after the last refusal, so each earlier false return leaves it
  // empty.
  stream->data = raw;
  stream->size = rawSize;
  return true;
}

char* readStreamString(ByteStreamReader* stream) {
  // A failed stream counts as having nothing left, which leads to the null return below.
  const uint32_t left = stream->failed ? 0 : stream->remaining();
  const uint8_t* start = left > 0 ? stream->data + stream->position : nullptr;
  const void* end = left > 0 ? std::memchr(start, 0, left) : nullptr;
  if (end == nullptr) {
    stream->failed = true;
    return nullptr;
  }
  // For "abc" the length is 3, and 4 bytes are copied and passed, NUL included; an empty string
  // still yields a one-byte copy, not null.
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - start);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) {
    stream->failed = true;
    return nullptr;
  }
  std::memcpy(copy, start, length + 1);
  stream->position += static_cast<uint32_t>(length + 1);
  return copy;
}

}  // namespace kro
