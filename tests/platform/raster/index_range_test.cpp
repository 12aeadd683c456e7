// The range of a draw's indices, as the device checks it and the rasteriser
// reads it with their copy: every lane and tail position, values either side of the sign bit
// the 16-bit compare works around, unaligned starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d9/raster/index_range.h"

namespace kro {
namespace {

template <typename Index>
IndexRange rangeAt(const std::vector<Index>& values, size_t misalign) {
  std::vector<uint8_t> bytes(values.size() * sizeof(Index) + misalign);
  if (!values.empty()) std::memcpy(bytes.data() + misalign, values.data(), values.size() * sizeof(Index));
  const uint32_t count = static_cast<uint32_t>(values.size());
  const IndexRange range = indexRange(bytes.data() + misalign, sizeof(Index), count);
  // Read with the copy, the range is the same and the copy holds the values.
  std::vector<uint32_t> copied(count);
  const IndexRange read = readIndices(bytes.data() + misalign, sizeof(Index), count, copied.data());
  EXPECT_EQ(read.lo, range.lo);
  EXPECT_EQ(read.hi, range.hi);
  EXPECT_TRUE(std::equal(values.begin(), values.end(), copied.begin()));
  return range;
}

TEST(IndexRange, ShortIndicesInEveryPosition) {
  const uint16_t kExtremes[] = {0, 1, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  for (const size_t count : {1u, 7u, 8u, 9u, 16u, 23u}) {
    for (size_t at = 0; at < count; ++at) {
      for (const uint16_t low : kExtremes) {
        for (const uint16_t high : kExtremes) {
          if (high < low) continue;
          std::vector<uint16_t> values(count, low);
          values[at] = high;
          for (const size_t misalign : {0u, 1u}) {
            const IndexRange r = rangeAt(values, misalign);
            ASSERT_EQ(r.lo, count == 1 ? high : low) << count << " at " << at << " misalign " << misalign;
            ASSERT_EQ(r.hi, high) << count << " at " << at << " misalign " << misalign;
          }
        }
      }
    }
  }
}

TEST(IndexRange, LongIndicesAndNone) {
  const IndexRange r = rangeAt(std::vector<uint32_t>{70000, 5, 0xFFFFFFFFu, 12}, 3);
  EXPECT_EQ(r.lo, 5u);
  EXPECT_EQ(r.hi, 0xFFFFFFFFu);
  const IndexRange none = rangeAt(std::vector<uint16_t>{}, 0);
  EXPECT_GT(none.lo, none.hi);
}

}  // namespace
}  // namespace kro
