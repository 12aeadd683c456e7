// The byte-level primitives of the scene files: values, strings, the bounded
// block cursor, packed blocks and the header, over in-memory streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/byte_stream_reader.h"
#include "formats/scene_read/scene_header.h"
#include "formats/scene_values.h"
#include "foundation/codecs/packed_block.h"

namespace kro {
namespace {

// A read-only stream over a copy of bytes; closed by the destructor.
class MemoryStream {
 public:
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    // fmemopen may refuse a buffer of size 0, so an empty stream gets one byte to open on. Reading
    // that byte back after the open puts the stream at its end, which means the next read fails.
    // Its offset() then starts at 1, not 0.
    if (bytes_.empty()) bytes_.push_back(0), empty_ = true;
    file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
    if (empty_) std::fgetc(file_);  // an empty stream: at its end at once
  }
  // The stream reads directly from bytes_, so it is closed here, before the members are destroyed
  // and the buffer goes with them.
  ~MemoryStream() { std::fclose(file_); }
  FILE* get() const { return file_; }
  long offset() const { return std::ftell(file_); }

 private:
  std::vector<uint8_t> bytes_;
  bool empty_ = false;
  FILE* file_ = nullptr;
};

TEST(ReadValue, StoresOneLittleEndianValueOfItsWidth) {
  struct Case {
    int size;
    std::vector<uint8_t> bytes;
    uint32_t expected;
    int width;  // bytes stored and consumed
  };
  // Bytes beyond the width, such as the 0x55, show through the offset check that nothing more is
  // consumed. Size 1 must stop at offset 1 and size 2 at offset 2, while size 3 must go on to 4.
  const Case kCases[] = {
      {1, {0x9A, 0x55}, 0x9A, 1},
      {2, {0x34, 0x12, 0x55}, 0x1234, 2},
      {4, {0x78, 0x56, 0x34, 0x12}, 0x12345678, 4},
      {3, {0x78, 0x56, 0x34, 0x12}, 0x12345678, 4},  // any other size reads four bytes
  };
  for (const Case& c : kCases) {
    MemoryStream s(c.bytes);
    uint8_t destination[8];
    // The fill pattern makes a store that is too wide visible: for size 2, bytes 2 to 7 must still
    // be 0xEE afterwards.
    std::memset(destination, 0xEE, sizeof destination);
    EXPECT_TRUE(readValue(destination, c.size, 7, s.get())) << c.size;  // the count is ignored
    uint32_t stored = 0;
    // Only the stored bytes are copied over a zeroed word, so 34 12 compares as 0x1234 on a
    // little-endian host.
    std::memcpy(&stored, destination, static_cast<size_t>(c.width));
    EXPECT_EQ(stored, c.expected) << c.size;
    for (int k = c.width; k < 8; ++k) EXPECT_EQ(destination[k], 0xEE) << c.size << " byte " << k;
    EXPECT_EQ(s.offset(), c.width) << c.size;
  }
}

TEST(ReadValue, ShortStreamStoresZeroAndFails) {
  MemoryStream s({0x11, 0x22, 0x33});
  // Starting from all ones proves that the zero is written by the failed call. Three of the four
  // bytes are there, yet no partial 0x332211 may show.
  uint32_t value = 0xFFFFFFFF;
  EXPECT_FALSE(readValue(&value, 4, 1, s.get()));
  EXPECT_EQ(value, 0u);
  MemoryStream none({});
  uint8_t byte = 7;
  EXPECT_FALSE(readValue(&byte, 1, 1, none.get()));
  EXPECT_EQ(byte, 0);
}

TEST(WriteValue, WritesLowByteFirst) {
  char* buffer = nullptr;
  size_t length = 0;
  // open_memstream sets buffer and length only on a flush or close, so both are read after fclose.
  // The buffer then belongs to the caller and is released with free.
  FILE* f = open_memstream(&buffer, &length);
  const uint32_t word = 0x12345678;
  const uint16_t half = 0xBEEF;
  const uint8_t byte = 0x7F;
  EXPECT_EQ(writeValue(&word, 4, 9, f), 1u);
  EXPECT_EQ(writeValue(&half, 2, 1, f), 1u);
  EXPECT_EQ(writeValue(&byte, 1, 1, f), 1u);
  // Size 3 writes four bytes, as it reads four in readValue. The result counts values, not bytes,
  // hence 1 for each width; together the calls write 4 + 2 + 1 + 4 = 11 bytes.
  EXPECT_EQ(writeValue(&word, 3, 1, f), 1u);
  std::fclose(f);
  const std::vector<uint8_t> expected = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE, 0x7F, 0x78, 0x56, 0x34, 0x12};
  ASSERT_EQ(length, expected.size());
  EXPECT_EQ(std::memcmp(buffer, expected.data(), length), 0);
  std::free(buffer);
}

TEST(ReadSceneString, StoresAnExtraZero) {
  struct Case {
    std::string bytes;  // with its NUL
    std::string text;
  };
  // The explicit lengths keep the embedded NULs, which a plain literal would end at. In the first
  // case a 'z' follows the NUL: reading must stop at offset 4, and text[4] must be the extra zero,
  // not that 'z'.
  const Case kCases[] = {{std::string("abc\0z", 5), "abc"}, {std::string("\0", 1), ""}};
  for (const Case& c : kCases) {
    MemoryStream s(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    char* text = readSceneString(s.get());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text.c_str());
    EXPECT_EQ(text[c.text.size() + 1], 0);
    EXPECT_EQ(s.offset(), static_cast<long>(c.text.size() + 1));
    std::free(text);
  }
}

TEST(ReadSceneString, RefusesAnOverlongOrUnterminatedString) {
  struct Case {
    size_t characters;
    bool terminated;
    bool accepted;
  };
  // The limit counts characters without the NUL, so exactly kSceneStringChars of them still pass
  // and one more is refused. The last two rows end without a NUL, one of them on a stream with no
  // bytes at all.
  const Case kCases[] = {
      {kSceneStringChars, true, true},
      {kSceneStringChars + 1, true, false},
      {10, false, false},
      {0, false, false},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> bytes(c.characters, 'x');
    if (c.terminated) bytes.push_back(0);
    MemoryStream s(bytes);
    char* text = readSceneString(s.get());
    EXPECT_EQ(text != nullptr, c.accepted) << c.characters;
    if (text != nullptr) {
      EXPECT_EQ(std::strlen(text), c.characters);
    }
    // A refused string leaves a null pointer here, which free accepts, so both outcomes share this
    // line.
    std::free(text);
  }
}

TEST(ByteStreamReader, ReadsLittleEndianAndStopsAtTheEnd) {
  // In order: u16 65535, float 1.0 (00 00 80 3F), u32 0x12345678, u8 5, then the pair 2.0 and
  // -1.0. That is 2 + 4 + 4 + 1 + 8 = 19 bytes, so the reads below end exactly at the end.
  uint8_t bytes[] = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x78, 0x56, 0x34, 0x12, 0x05,
                     0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xBF};
  ByteStreamReader r;
  r.data = bytes;
  r.size = sizeof bytes;
  EXPECT_EQ(r.readU16(), 65535u);  // never negative
  EXPECT_EQ(r.position, 2u);
  EXPECT_EQ(r.readFloat(), 1.0f);
  EXPECT_EQ(r.readU32(), 0x12345678u);
  EXPECT_EQ(r.readU8(), 5);
  const Vec2 uv = r.readVec2();
  EXPECT_EQ(uv.x, 2.0f);
  EXPECT_EQ(uv.y, -1.0f);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.remaining(), 0u);
  // Reading with nothing left answers 0 and sets failed; the position stays at 19.
  EXPECT_EQ(r.readU8(), 0);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.position, sizeof bytes);

  // A read that would pass the end takes nothing, and the failure sticks.
  r.failed = false;
  // From 11 there are 8 bytes left, enough for two of the three floats. The vector therefore comes
  // back half filled, and callers have to look at failed instead of the values.
  r.position = 11;
  const Vec3 v = r.readVec3();
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(v.x, 2.0f);
  EXPECT_EQ(v.z, 0.0f);
  EXPECT_EQ(v.y, -1.0f);
  EXPECT_EQ(r.position, 19u);  // x and y fitted; z did not
  EXPECT_EQ(r.readU16(), 0u);
  // Nothing remains at this point, so a count of zero fits whatever the element size.
  EXPECT_TRUE(r.holds(0, 100));
  EXPECT_FALSE(r.holds(0xFFFFFFFFu, 0xFFFFFFFFu));  // in 64 bits, no wrap
  // 2^32 times 2^32 is 2^64, which wraps to 0 even in 64 bits and would seem to fit in the 0 bytes
  // left. The bound therefore can't rest on a plain product.
  EXPECT_FALSE(r.holds(0x100000000ull, 0x100000000ull));
}

// u32 packed size, u32 raw size, the deflate stream.
std::vector<uint8_t> packedBlockBytes(const std::vector<uint8_t>& raw) {
  // packRaw hands over two allocations, the block and its data. The data is freed first, as its
  // pointer lives in the block.
  PackedBlock* block = packRaw(raw.data(), static_cast<uint32_t>(raw.size()));
  std::vector<uint8_t> out;
  const uint32_t sizes[2] = {block->packedSize, block->rawSize};
  for (uint32_t v : sizes)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  out.insert(out.end(), block->data, block->data + block->packedSize);
  std::free(block->data);
  std::free(block);
  return out;
}

// Overwrites four bytes in place, low byte first, without growing the vector: at + 4 must not
// exceed its size.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

TEST(ReadPackedBlock, UnpacksAndReplacesTheBuffer) {
  // Two strings and a stray byte: "ab" ends at position 3, "cde" at 7, and the 9 at index 7 has no
  // NUL behind it.
  const std::vector<uint8_t> raw = {'a', 'b', 0, 'c', 'd', 'e', 0, 9};
  std::vector<uint8_t> file = packedBlockBytes(raw);
  const size_t blockBytes = file.size();
  file.insert(file.end(), {0, 0, 0, 0, 0, 0, 0, 0});  // an empty block after it
  MemoryStream s(file);
  ByteStreamReader r;
  r.data = static_cast<uint8_t*>(std::malloc(4));  // freed by the next block
  r.size = 4;
  // A position left over from the old buffer, which the next block has to set back to 0.
  r.position = 2;
  ASSERT_TRUE(readPackedBlock(&r, s.get(), file.size()));
  EXPECT_EQ(s.offset(), static_cast<long>(blockBytes));
  ASSERT_EQ(r.size, raw.size());
  EXPECT_EQ(r.position, 0u);
  EXPECT_EQ(std::memcmp(r.data, raw.data(), raw.size()), 0);

  char* first = readStreamString(&r);
  char* second = readStreamString(&r);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first, "ab");
  EXPECT_STREQ(second, "cde");
  EXPECT_EQ(r.position, 7u);
  EXPECT_EQ(readStreamString(&r), nullptr);  // the last byte has no NUL after it
  EXPECT_TRUE(r.failed);
  std::free(first);
  std::free(second);

  // The reader still carries the failure of the last string, so this also checks that a new block
  // clears it. Eight bytes are left, two zero sizes, and they give a null buffer of size 0 and not
  // an error.
  ASSERT_TRUE(readPackedBlock(&r, s.get(), file.size() - blockBytes));
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(r.size, 0u);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(readStreamString(&r), nullptr);
  r.release();
}

TEST(ReadPackedBlock, RefusesDamagedBlocks) {
  const std::vector<uint8_t> good = packedBlockBytes(std::vector<uint8_t>(300, 7));
  const uint32_t packed = static_cast<uint32_t>(good.size() - 8);
  struct Case {
    const char* what;
    uint32_t packedSize;
    uint32_t rawSize;
    size_t bytesLeft;
  };
  // Each row changes the sizes or the bytes left of a block that is otherwise good. Deflate
  // expands at most 1032 to 1, and 1032 * packed + 1033 is one more than even packed + 1 bytes
  // could yield. The 301 passes that bound and shows only once the stream unpacks to 300.
  const Case kCases[] = {
      {"packed size 0 with a raw size", 0, 300, good.size()},
      {"raw size 0 with packed bytes", packed, 0, good.size()},
      {"packed bytes past the file", packed + 1, 300, good.size()},
      {"packed bytes past the stated bytes left", packed, 300, good.size() - 1},
      {"a raw size past deflate's ratio", packed, static_cast<uint32_t>(1032 * packed + 1033), good.size()},
      {"a result shorter than stated", packed, 301, good.size()},
      {"fewer than the two sizes", packed, 300, 7},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> file = good;
    putU32(file, 0, c.packedSize);
    putU32(file, 4, c.rawSize);
    MemoryStream s(file);
    ByteStreamReader r;
    EXPECT_FALSE(readPackedBlock(&r, s.get(), c.bytesLeft)) << c.what;
    EXPECT_EQ(r.data, nullptr) << c.what;
    EXPECT_EQ(r.size, 0u) << c.what;
  }
}

TEST(SceneHeader, FieldsSitAtTheirOffsetsAndRoundTrip) {
  std::vector<uint8_t> bytes(kSceneHeaderBytes);
  // Steps of 7 modulo 256 give 256 different values before repeating, so a field read from a
  // neighbouring offset compares unequal.
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7 + 1);
  MemoryStream s(bytes);
  SceneFileHeader h{};
  ASSERT_TRUE(readSceneHeader(&h, s.get()));
  EXPECT_EQ(s.offset(), kSceneHeaderBytes);
  auto dword = [&](size_t at) {
    // The top byte is widened to uint32_t before its shift, as shifting it by 24 as an int could
    // run into the sign bit.
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  EXPECT_EQ(h.tag[1], static_cast<char>(bytes[1]));
  EXPECT_EQ(static_cast<uint8_t>(h.banner[255]), bytes[259]);
  EXPECT_EQ(h.secondGroup, dword(260));
  EXPECT_EQ(h.texturesPresent, dword(276));
  EXPECT_EQ(h.firstGroup, dword(300));
  EXPECT_EQ(h.lightmapFormat, dword(304));
  EXPECT_EQ(h.packMode, dword(320));
  EXPECT_EQ(h.picturesJpeg2000, bytes[324]);
  EXPECT_EQ(h.objectPacking, bytes[332]);
  EXPECT_EQ(h.precisionMode, bytes[335]);
  EXPECT_EQ(h.animationVersion, bytes[337]);
  EXPECT_EQ(h.morphKeysPresent, bytes[344]);
  EXPECT_EQ(h.layerFlagsPresent, bytes[348]);
  EXPECT_EQ(h.word352, dword(352));
  EXPECT_EQ(h.word356, dword(356));

  char* written = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&written, &length);
  // Writing back and comparing the whole header also covers the bytes that no check above names.
  ASSERT_TRUE(writeSceneHeader(&h, out));
  std::fclose(out);
  ASSERT_EQ(length, bytes.size());
  EXPECT_EQ(std::memcmp(written, bytes.data(), length), 0);
  std::free(written);
}

TEST(SceneHeader, ShortStreamLeavesTheHeader) {
  // One byte short of a header. The values set beforehand must survive, so a short read may not
  // leave the struct half filled: tag[0] would otherwise become 0x33.
  MemoryStream s(std::vector<uint8_t>(kSceneHeaderBytes - 1, 0x33));
  SceneFileHeader h{};
  h.firstGroup = 42;
  EXPECT_FALSE(readSceneHeader(&h, s.get()));
  EXPECT_EQ(h.firstGroup, 42u);
  EXPECT_EQ(h.tag[0], 0);
}

}  // namespace
}  // namespace kro
