// Prefaulting fresh blocks is advice only: whatever it backs or advises (the
// block, the heap's huge-page ranges around it), no byte of the block or of
// its neighbours on the heap changes, and the block takes writes to its ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/fresh_memory.h"

namespace kro {
namespace {

uint8_t patternByte(size_t block, size_t at) { return static_cast<uint8_t>((block * 131 + at * 7 + 1) % 251); }

void fillPattern(uint8_t* data, size_t bytes, size_t block) {
  for (size_t at = 0; at < bytes; ++at) data[at] = patternByte(block, at);
}

bool holdsPattern(const uint8_t* data, size_t bytes, size_t block) {
  for (size_t at = 0; at < bytes; ++at) {
    if (data[at] != patternByte(block, at)) return false;
  }
  return true;
}

TEST(FreshMemoryTest, BlocksAndTheirNeighboursKeepTheirBytes) {
  // Below the prefault size, mesh-array sizes on the heap, one spanning whole
  // huge pages, and one past the heap's own-mapping limit.
  const size_t kSizes[] = {100, kPrefaultBytes, 95 * 1000, 300 * 1000, size_t{5} << 20, size_t{40} << 20};
  for (const size_t size : kSizes) {
    SCOPED_TRACE(size);
    // Neighbours of every kind around the block, filled before the advice.
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    std::vector<size_t> sizes;
    for (const size_t neighbour : {size_t{64}, size_t{70000}, size, size_t{4096}, size}) {
      blocks.emplace_back(new uint8_t[neighbour]);
      sizes.push_back(neighbour);
      fillPattern(blocks.back().get(), neighbour, blocks.size());
    }
    for (size_t b = 0; b < blocks.size(); ++b) prefaultForWriting(blocks[b].get(), sizes[b]);
    for (size_t b = 0; b < blocks.size(); ++b) EXPECT_TRUE(holdsPattern(blocks[b].get(), sizes[b], b + 1)) << b;
    // A fresh block prefaulted before it is filled takes the whole fill.
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[size]);
    prefaultForWriting(fresh.get(), size);
    fillPattern(fresh.get(), size, 99);
    EXPECT_TRUE(holdsPattern(fresh.get(), size, 99));
    for (size_t b = 0; b < blocks.size(); ++b) EXPECT_TRUE(holdsPattern(blocks[b].get(), sizes[b], b + 1)) << b;
  }
}

}  // namespace
}  // namespace kro
