// Packed blocks: each writer round-trips, the filters store what they should,
// filter 1 re-interleaves, and bad descriptors are refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/codecs/deflate.h"
#include "foundation/codecs/packed_block.h"

namespace kro {
namespace {

using BlockBytes = std::vector<uint8_t>;

BlockBytes unpack(const PackedBlock& block) {
  uint8_t* raw = unpackBlock(&block);
  if (!raw) return {};
  BlockBytes out(raw, raw + block.rawSize);
  std::free(raw);
  return out;
}

void freeBlock(PackedBlock* block) {
  std::free(block->data);
  std::free(block);
}

// The filtered bytes a block holds, read back with zlib.
BlockBytes filteredBytes(const PackedBlock& block) {
  BlockBytes out(block.rawSize + 1);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = block.data;
  z.avail_in = block.packedSize;
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(::inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Compresses filtered bytes into a block of the given filter with zlib.
PackedBlock zlibBlock(const BlockBytes& filtered, uint32_t filter, uint32_t rawSize, BlockBytes* storage) {
  storage->assign(filtered.size() * 2 + 64, 0);
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<uint8_t*>(filtered.data());
  z.avail_in = uInt(filtered.size());
  z.next_out = storage->data();
  z.avail_out = uInt(storage->size());
  EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
  storage->resize(z.total_out);
  deflateEnd(&z);
  return PackedBlock{filter, uint32_t(storage->size()), rawSize, storage->data()};
}

TEST(PackedBlock, EveryWriterRoundTrips) {
  struct Writer {
    PackedBlock* (*pack)(const uint8_t*, uint32_t);
    uint32_t filter;
    uint32_t minSize;
  };
  const Writer writers[] = {{packRaw, 0, 0}, {packDelta1, 2, 1}, {packDelta4, 3, 4}, {packDelta3, 4, 3}};
  std::mt19937 rng(5);
  for (const Writer& w : writers) {
    for (uint32_t size : {0u, 1u, 2u, 3u, 4u, 5u, 17u, 1000u, 4099u, 200000u}) {
      if (size < w.minSize) continue;
      BlockBytes data(size);
      for (uint32_t i = 0; i < size; ++i) data[i] = uint8_t(i / 5 + (rng() % 3));
      PackedBlock* block = w.pack(data.data(), size);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(block->filter, w.filter);
      EXPECT_EQ(block->rawSize, size);
      EXPECT_EQ(block->packedSize, deflatePackedSize);
      if (size > 0) {
        EXPECT_EQ(unpack(*block), data) << "filter " << w.filter << " size " << size;
      }
      freeBlock(block);
    }
  }
}

TEST(PackedBlock, DeltaWritersStoreDifferences) {
  const BlockBytes three = {10, 20, 25};
  PackedBlock* block = packDelta1(three.data(), 3);
  EXPECT_EQ(filteredBytes(*block), (BlockBytes{10, 10, 5}));
  freeBlock(block);

  const BlockBytes pixels = {1, 2, 3, 4, 11, 12, 13, 14, 10, 0, 255, 4};
  block = packDelta4(pixels.data(), uint32_t(pixels.size()));
  EXPECT_EQ(filteredBytes(*block), (BlockBytes{1, 2, 3, 4, 10, 10, 10, 10, 255, 244, 242, 246}));
  freeBlock(block);

  block = packDelta3(pixels.data(), 6);
  EXPECT_EQ(filteredBytes(*block), (BlockBytes{1, 2, 3, 3, 9, 9}));
  freeBlock(block);
}

TEST(PackedBlock, FilterOneReinterleavesBytePlanes) {
  // Planes a0 a1 a2 | b0 b1 b2 become a0 b0 a1 b1 a2 b2, then stride-2 sums.
  BlockBytes storage;
  const PackedBlock block = zlibBlock({1, 2, 3, 10, 20, 30}, 1, 6, &storage);
  EXPECT_EQ(unpack(block), (BlockBytes{1, 10, 3, 30, 6, 60}));
}

TEST(PackedBlock, RefusesBadDescriptors) {
  BlockBytes storage;
  struct Case {
    const char* name;
    BlockBytes filtered;
    uint32_t filter;
    uint32_t rawSize;
    int trimPacked;
  };
  const Case cases[] = {
      {"filter outside 0..4", {1, 2, 3, 4}, 5, 4, 0},
      {"filter 1 with an odd size", {1, 2, 3}, 1, 3, 0},
      {"raw size below the RGBA head", {1, 2, 3}, 3, 3, 0},
      {"raw size below the RGB head", {1, 2}, 4, 2, 0},
      {"raw size below the 16-bit head", {1}, 1, 1, 0},
      {"stream shorter than the raw size", {1, 2, 3, 4}, 0, 8, 0},
      {"packed size cuts the stream", BlockBytes(300, 7), 0, 300, 3},
  };
  for (const Case& c : cases) {
    PackedBlock block = zlibBlock(c.filtered, c.filter, c.rawSize, &storage);
    block.packedSize -= uint32_t(c.trimPacked);
    EXPECT_EQ(unpackBlock(&block), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace kro
