// The bounded copy every block reader takes its bytes through, at the edges of
// what is left.
#include <gtest/gtest.h>

#include <cstdint>

#include "formats/byte_values.h"

namespace kro {
namespace {

// Runs copyBounded over an 8-byte source from a table of positions and counts, checking the
// answer, the moved position and every destination byte.
TEST(CopyBounded, CopiesOnlyWhatIsLeft) {
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* what;
    uint32_t position;
    uint32_t count;
    bool copied;
  };
  // Position 4 plus UINT32_MAX comes to 3 in 32-bit arithmetic, which is below the size 8, so a
  // check that adds before comparing would let that copy through.
  const Case cases[] = {
      {"exactly the bytes left", 4, 4, true},
      {"one more than is left", 4, 5, false},
      {"nothing, inside", 4, 0, true},
      {"nothing, at the end", 8, 0, true},
      {"one byte at the end", 8, 1, false},
      {"a count that would wrap the position", 4, UINT32_MAX, false},
      {"a count that would wrap from the start", 0, UINT32_MAX - 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t destination[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    uint32_t position = c.position;
    EXPECT_EQ(copyBounded(destination, data, position, sizeof data, c.count), c.copied);
    if (c.copied) {
      EXPECT_EQ(position, c.position + c.count);
      for (uint32_t k = 0; k < c.count; ++k) EXPECT_EQ(destination[k], data[c.position + k]);
    } else {
      EXPECT_EQ(position, c.position);
    }
    // A refused copy must leave all 8 bytes at 0xAA; a copy of 4 must leave bytes 4 to 7.
    const uint32_t untouched = c.copied ? c.count : 0;
    for (uint32_t k = untouched; k < sizeof destination; ++k) EXPECT_EQ(destination[k], 0xAA);
  }
}

}  // namespace
}  // namespace kro
