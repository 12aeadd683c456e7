// ByteStreamReader: a cursor over the unpacked content of one packed block of
// a scene or 3D object file, with little-endian reads. readPackedBlock fills it
// from the file, readStreamString takes one string out of it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/math/vec.h"

namespace kro {

// Every read checks position against size. A read that would pass the end
// returns zero, leaves position where it was and sets failed; failed stays set
// until the record is filled again, so a caller may read a whole record and
// test once.
struct ByteStreamReader {
  uint8_t* data = nullptr;  // malloc, owned by the operation reading the block
  uint32_t position = 0;
  uint32_t size = 0;
  bool failed = false;

  uint32_t remaining() const { return position <= size ? size - position : 0; }
  // True when count records of recordBytes each fit in what is left; a count
  // from the file is tested with this before anything is allocated for it.
  bool holds(uint64_t count, uint64_t recordBytes) const {
    return recordBytes == 0 || count <= remaining() / recordBytes;
  }

  uint8_t readU8();
  uint32_t readU16();  // zero-extended
  uint32_t readU32();
  float readFloat();
  Vec2 readVec2();  // u, v
  Vec3 readVec3();  // x, y, z
  // count bytes into destination (which is left unchanged on failure).
  bool bytes(void* destination, uint32_t count);
  bool skip(uint32_t count);

  // Frees data and sets every field back to an empty record.
  void release();
};

// A packed block holds at most this many raw bytes per packed byte, plus the
// same again: deflate's largest expansion. A stated raw size above it cannot
// be true and is refused before anything is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;

// Reads the next packed block (u32 packed size, u32 raw size, the deflate
// bytes) into stream, whose previous buffer is freed first. bytesLeft is what
// the file still holds from the current position. Both sizes 0 give an empty
// block (no data, size 0). Refused, with stream left empty: a packed size
// without a raw size or the reverse, more packed bytes than bytesLeft after the
// two sizes, a raw size past the inflate ratio, a stream that does not inflate
// to exactly the raw size. On success the file has moved 8 + packed size bytes.
bool readPackedBlock(ByteStreamReader* stream, FILE* file, uint64_t bytesLeft);

// The NUL-terminated string at the stream's position as a new malloc copy
// (the caller frees it); the position moves past its NUL. Null, with failed
// set, when no NUL comes before the end of the block.
char* readStreamString(ByteStreamReader* stream);

}  // namespace kro
