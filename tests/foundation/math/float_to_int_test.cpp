// The checked float-to-int truncation at every edge: the int limits, the floats
// beside them, NaN and the infinities; the float and double forms agree.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/math/float_to_int.h"

namespace kro {
namespace {

TEST(FloatToInt, TruncatesTowardZeroAndClampsWhatNoIntHolds) {
  struct Case {
    float value;
    int32_t expected;
  };
  const Case kCases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.999f, 0},
      {-0.999f, 0},
      {1.5f, 1},
      {-1.5f, -1},
      {FLT_MIN / 4.0f, 0},
      {16777216.0f, 16777216},
      {-16777217.0f, -16777216},
      {2147483520.0f, 2147483520},
      {2147483648.0f, INT_MAX},
      {-2147483520.0f, -2147483520},
      {-2147483648.0f, INT_MIN},
      {-2147483904.0f, INT_MIN},
      {3e9f, INT_MAX},
      {-3e9f, INT_MIN},
      {1e30f, INT_MAX},
      {-3e38f, INT_MIN},
      {INFINITY, INT_MAX},
      {-INFINITY, INT_MIN},
      {NAN, 0},
      {-NAN, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(truncateFloatToInt(c.value), c.expected) << c.value;
    EXPECT_EQ(truncateToInt(static_cast<double>(c.value)), c.expected) << c.value;
  }
}

// Doubles the float form never sees: those between the last int and 2^31.
TEST(FloatToInt, DoublesClampAtTheLimitsTheyPass) {
  EXPECT_EQ(truncateToInt(2147483646.5), 2147483646);
  EXPECT_EQ(truncateToInt(2147483647.0), INT_MAX);
  EXPECT_EQ(truncateToInt(2147483647.9), INT_MAX);
  EXPECT_EQ(truncateToInt(-2147483647.9), -2147483647);
  EXPECT_EQ(truncateToInt(-2147483648.5), INT_MIN);
}

}  // namespace
}  // namespace kro
