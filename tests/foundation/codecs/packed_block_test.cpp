// Packed blocks: each filter round-trips at sizes that take the output through
// its growth steps, the filters store what they should, filter 1
// re-interleaves, bad descriptors are refused, and a block that claims more
// than its stream yields costs what the stream yields.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/codecs/deflate.h"
#include "foundation/codecs/packed_block.h"
#include "tests/formats/load_cost.h"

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

// Filter 1 has no writer: its planes are made here, then deflated with zlib.
PackedBlock* packPlanes(const uint8_t* data, uint32_t size) {
  BlockBytes delta(size);
  for (uint32_t i = 0; i < size; ++i) delta[i] = i < 2 ? data[i] : uint8_t(data[i] - data[i - 2]);
  BlockBytes planes(size);
  for (uint32_t i = 0; i < size / 2; ++i) {
    planes[i] = delta[2 * i];
    planes[size / 2 + i] = delta[2 * i + 1];
  }
  BlockBytes stream;
  const PackedBlock made = zlibBlock(planes, 1, size, &stream);
  PackedBlock* block = static_cast<PackedBlock*>(std::malloc(sizeof(PackedBlock)));
  uint8_t* const copy = static_cast<uint8_t*>(std::malloc(stream.size() + 1));
  std::copy(stream.begin(), stream.end(), copy);
  *block = PackedBlock{made.filter, made.packedSize, made.rawSize, copy};
  return block;
}

// Sizes around the output's first room (64 KiB past a few times the stream)
// and its doublings; zeros go to about 1,000 times their stream, so their
// large sizes pass through every growth step up to 16 MiB.
TEST(PackedBlock, EveryFilterRoundTrips) {
  struct Writer {
    PackedBlock* (*pack)(const uint8_t*, uint32_t);
    uint32_t filter;
    uint32_t minSize;
    uint32_t sizeStep;
  };
  const Writer writers[] = {
      {packRaw, 0, 0, 1}, {packPlanes, 1, 2, 2}, {packDelta1, 2, 1, 1}, {packDelta4, 3, 4, 1}, {packDelta3, 4, 3, 1}};
  enum class Content { kVaried, kZeros };
  std::mt19937 rng(5);
  for (const Writer& w : writers) {
    for (const Content content : {Content::kVaried, Content::kZeros}) {
      for (uint32_t size : {0u, 1u, 2u, 3u, 4u, 5u, 17u, 1000u, 4099u, 65535u, 65536u, 65538u, 200000u, 1048578u,
                            16777218u}) {
        if (size < w.minSize || size % w.sizeStep != 0) continue;
        if (content == Content::kVaried && size > 200000u) continue;
        BlockBytes data(size);
        if (content == Content::kVaried) {
          for (uint32_t i = 0; i < size; ++i) data[i] = uint8_t(i / 5 + (rng() % 3));
        }
        PackedBlock* block = w.pack(data.data(), size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->filter, w.filter);
        EXPECT_EQ(block->rawSize, size);
        if (w.filter != 1) {
          EXPECT_EQ(block->packedSize, deflatePackedSize);
        }
        if (size > 0) {
          EXPECT_TRUE(unpack(*block) == data) << "filter " << w.filter << " size " << size;
        }
        freeBlock(block);
      }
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

// A block pays for its raw size as its stream yields it: one whose stream
// fails early, or ends long before the size it claims, is refused at about
// the cost of what it yielded, however large the claim.
TEST(PackedBlock, AClaimBeyondTheStreamCostsWhatTheStreamYields) {
  std::mt19937 rng(17);
  BlockBytes garbage(size_t{4} << 20);
  for (uint8_t& v : garbage) v = uint8_t(rng());
  BlockBytes zerosStorage;
  const PackedBlock zeros = zlibBlock(BlockBytes(size_t{16} << 20, 0), 0, 0, &zerosStorage);
  BlockBytes smallStorage;
  const PackedBlock small = zlibBlock(BlockBytes(1000, 3), 0, 1000, &smallStorage);
  struct Case {
    const char* what;
    const uint8_t* stream;
    uint32_t packedSize;
    uint32_t filter;
  } const kCases[] = {
      {"4 MiB of garbage", garbage.data(), uint32_t(garbage.size()), 0},
      {"16 MiB of zeros", zeros.data, zeros.packedSize, 0},
      {"16 MiB of zeros in 16-bit planes", zeros.data, zeros.packedSize, 1},
      {"16 MiB of zeros in RGBA deltas", zeros.data, zeros.packedSize, 3},
  };
  for (const Case& c : kCases) {
    const PackedBlock claim{c.filter, c.packedSize, UINT32_MAX - 1, const_cast<uint8_t*>(c.stream)};
    const LoadCost cost = costOfLoad(
        [&] {
          uint8_t* const raw = unpackBlock(&small);
          std::free(raw);
          return raw != nullptr;
        },
        [&] {
          uint8_t* const raw = unpackBlock(&claim);
          std::free(raw);
          return raw != nullptr;
        });
    expectCheapLoad(cost, false, c.what);
  }
}

}  // namespace
}  // namespace kro
