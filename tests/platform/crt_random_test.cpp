/*
 * Checks that the replacement rand gives a fixed, repeatable sequence for a seed, so code that
 * relies on particular numbers behaves alike on each platform.
 */
#include "platform/crt/random.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

TEST(CrtRandom, SeedOneGivesTheKnownSequence) {
  srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (const int value : expected) EXPECT_EQ(rand(), value);
}

TEST(CrtRandom, ReseedingRestartsTheSequence) {
  srand(12345);
  const int first = rand();
  const int second = rand();
  srand(12345);
  EXPECT_EQ(rand(), first);
  EXPECT_EQ(rand(), second);
}

// Uses ASSERT so that the first bad value ends the loop.
TEST(CrtRandom, ValuesStayInFifteenBits) {
  srand(7);
  for (int i = 0; i < 100000; ++i) {
    const int value = rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, RAND_MAX_VALUE);
  }
}

}  // namespace
}  // namespace kro
