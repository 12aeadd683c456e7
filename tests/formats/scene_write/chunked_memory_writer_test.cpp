// The chunked memory writer: chunk boundaries, value splitting, flatten and reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/scene_write/chunked_memory_writer.h"

namespace kro {
namespace {

// Checks a byte writer that keeps its output in a list of chunks of kWriterChunkBytes and joins
// them on request. The tests drive fresh writers through the write calls, then look either at the
// chunk list, to see where bytes landed, or at the joined bytes, to see their order. This helper
// joins them and returns a copy, which stays usable after the writer flattens again or is
// destroyed.
std::vector<uint8_t> flattened(ChunkedMemoryWriter& w) {
  const uint8_t* const flat = w.flatten();
  return std::vector<uint8_t>(flat, flat + w.length());
}

TEST(ChunkedMemoryWriter, SplitsAValueAcrossChunksByteExactly) {
  // Every value width at every offset around the chunk boundary.
  struct Case {
    int width;
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  // Bytes are expected lowest first. The 3-byte case passes a full 32-bit value of which only the
  // low 24 bits come out, so the 0x12 is dropped.
  const Case cases[] = {
      {2, 0xBEEF, {0xEF, 0xBE}},
      {3, 0x12345678, {0x78, 0x56, 0x34}},
      {4, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    // Start offsets run from five bytes left in the first chunk to none. For a 4-byte value, four
    // left fills the chunk exactly and the count stays 1, three left splits it 3 and 1, and none
    // left puts it all in the second chunk.
    for (uint32_t before = kWriterChunkBytes - 5; before <= kWriterChunkBytes; ++before) {
      ChunkedMemoryWriter w;
      for (uint32_t k = 0; k < before; ++k) w.writeU8(static_cast<uint8_t>(k));
      if (c.width == 2) w.writeU16(static_cast<uint16_t>(c.value));
      if (c.width == 3) w.writeU24(c.value);
      if (c.width == 4) w.writeU32(c.value);
      const std::vector<uint8_t> out = flattened(w);
      ASSERT_EQ(out.size(), before + c.bytes.size());
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + before, out.end()), c.bytes) << c.width << " at " << before;
      EXPECT_EQ(w.chunks.count, before + c.bytes.size() > kWriterChunkBytes ? 2 : 1);
    }
  }
}

TEST(ChunkedMemoryWriter, TwoBytesLeftPutsHalfAValueInEachChunk) {
  ChunkedMemoryWriter w;
  const std::vector<uint8_t> fill(kWriterChunkBytes - 2, 0xAA);
  w.writeBytes(fill.data(), static_cast<uint32_t>(fill.size()));
  w.putU32(0x01020304);
  ASSERT_EQ(w.chunks.count, 2);
  EXPECT_EQ(w.chunks.head->payload.used, kWriterChunkBytes);
  EXPECT_EQ(w.chunks.head->payload.data[kWriterChunkBytes - 2], 0x04);
  EXPECT_EQ(w.chunks.head->payload.data[kWriterChunkBytes - 1], 0x03);
  EXPECT_EQ(w.chunks.tail->payload.used, 2u);
  EXPECT_EQ(w.chunks.tail->payload.data[0], 0x02);
  EXPECT_EQ(w.chunks.tail->payload.data[1], 0x01);
}

TEST(ChunkedMemoryWriter, AFullChunkOpensTheNextOnlyOnTheNextByte) {
  ChunkedMemoryWriter w;
  for (uint32_t k = 0; k < kWriterChunkBytes; ++k) w.writeU8(1);
  EXPECT_EQ(w.chunks.count, 1);
  EXPECT_EQ(w.chunks.tail->payload.used, kWriterChunkBytes);
  w.writeU8(2);
  EXPECT_EQ(w.chunks.count, 2);
  EXPECT_EQ(w.chunks.tail->payload.used, 1u);
  EXPECT_EQ(w.length(), kWriterChunkBytes + 1);
}

TEST(ChunkedMemoryWriter, LongRunsFillSeveralChunksInOrder) {
  ChunkedMemoryWriter w;
  std::vector<uint8_t> run(3 * kWriterChunkBytes + 7);
  for (size_t k = 0; k < run.size(); ++k) run[k] = static_cast<uint8_t>(k * 7 + 3);
  w.writeU8(9);
  w.writeBytes(run.data(), static_cast<uint32_t>(run.size()));
  std::vector<uint8_t> expected{9};
  expected.insert(expected.end(), run.begin(), run.end());
  EXPECT_EQ(flattened(w), expected);
  // 1 + 3 * kWriterChunkBytes + 7 bytes fill three chunks and leave 8 bytes for a fourth.
  EXPECT_EQ(w.chunks.count, 4);
}

TEST(ChunkedMemoryWriter, StringsKeepTheirTerminator) {
  ChunkedMemoryWriter w;
  w.writeString("");
  w.writeString("ab");
  EXPECT_EQ(flattened(w), (std::vector<uint8_t>{0, 'a', 'b', 0}));
}

TEST(ChunkedMemoryWriter, FlattenReplacesItsBufferAndKeepsTheChunks) {
  ChunkedMemoryWriter w;
  // An empty writer must still return a non-null pointer. It is compared before the next flatten,
  // which replaces the buffer behind it.
  const uint8_t* const empty = w.flatten();
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(w.length(), 0u);
  w.writeU16(0x0102);
  const std::vector<uint8_t> first = flattened(w);
  const std::vector<uint8_t> second = flattened(w);
  EXPECT_EQ(first, second);
  EXPECT_EQ(second, (std::vector<uint8_t>{0x02, 0x01}));
  // Writes may go on after a flatten.
  w.writeU8(3);
  EXPECT_EQ(flattened(w), (std::vector<uint8_t>{0x02, 0x01, 3}));
}

TEST(ChunkedMemoryWriter, ResetLeavesOneEmptyChunkAndReleasesTheAttachedBlocks) {
  ChunkedMemoryWriter w;
  for (uint32_t k = 0; k < kWriterChunkBytes + 10; ++k) w.writeU8(5);
  const uint8_t* const flat = w.flatten();
  // Gives reset a packed block to release. packRaw reads the flat bytes, so it has to run before
  // reset drops them.
  w.packed = packRaw(flat, static_cast<uint32_t>(w.length()));
  ASSERT_NE(w.packed, nullptr);
  w.reset();
  EXPECT_EQ(w.chunks.count, 1);
  EXPECT_EQ(w.length(), 0u);
  EXPECT_EQ(w.packed, nullptr);
  EXPECT_EQ(w.flat, nullptr);
  w.destroy();
  // Unlike reset, destroy leaves no chunk at all, so the write below has no tail to append to.
  EXPECT_EQ(w.chunks.count, 0);
  // A write after destroy opens a chunk of its own.
  w.writeU8(1);
  EXPECT_EQ(w.length(), 1u);
}

}  // namespace
}  // namespace kro
