#include "formats/random_pool_fill.h"

#include <gtest/gtest.h>

#include "platform/crt/random.h"

namespace kro {
namespace {

// From the generator's start, as the engine fills its pool before main.
TEST(RandomPoolFill, HoldsTheValuesAfterTheFirst1500) {
  kro::srand(1);
  RandomPool pool;
  pool.cursor = 77;
  fillRandomPool(pool);
  ASSERT_NE(pool.values, nullptr);
  EXPECT_EQ(pool.count, 1000);
  EXPECT_EQ(pool.cursor, 0);
  const int32_t first[5] = {13716, 19932, 25452, 2741, 4954};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.values[i], first[i]) << i;
  EXPECT_EQ(pool.values[999], 29986);
  // The program's next draw follows the 2,500 the fill took.
  EXPECT_EQ(kro::rand(), 17651);

  releaseRandomPool(pool);
  EXPECT_EQ(pool.values, nullptr);
  EXPECT_EQ(pool.count, 0);
  releaseRandomPool(pool);  // nothing left to free
}

}  // namespace
}  // namespace kro
