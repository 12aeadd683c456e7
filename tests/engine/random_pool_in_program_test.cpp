// The engine's pool is filled during static construction, so the program's
// first draw of the generator in main is its 2,501st value.
#include <gtest/gtest.h>

#include <cstdlib>

#include "geometry/plants/random_pool.h"
#include "platform/crt/random.h"

namespace kro {
namespace {

TEST(RandomPoolInProgram, FirstDrawInMainFollowsThePool) {
  // A fresh process of this program, run from main, so no earlier test has drawn.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(kro::rand() == 17651 ? 0 : 1), testing::ExitedWithCode(0), "");
  EXPECT_EQ(randomPool.count, 1000);
  EXPECT_EQ(randomPool.cursor, 0);
  ASSERT_NE(randomPool.values, nullptr);
  EXPECT_EQ(randomPool.values[0], 13716);
  EXPECT_EQ(randomPool.values[999], 29986);
}

}  // namespace
}  // namespace kro
