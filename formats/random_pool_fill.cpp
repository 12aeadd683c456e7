// Filling and releasing the RandomPool.
#include "formats/random_pool_fill.h"

#include "platform/crt/random.h"

namespace kro {

namespace {

// Takes a run of consecutive values from the shared generator into an array the pool owns until
// release.
constexpr int kDiscardedValues = 1500;
constexpr int32_t kPoolValues = 1000;

}  // namespace

void fillRandomPool(RandomPool& pool) {
  for (int i = 0; i < kDiscardedValues; ++i) kro::rand();
  pool.values = new int32_t[kPoolValues];
  for (int32_t i = 0; i < kPoolValues; ++i) pool.values[i] = kro::rand();
  pool.count = kPoolValues;
  pool.cursor = 0;
}

void releaseRandomPool(RandomPool& pool) {
  // delete[] accepts null, so the pointer nulled below makes a repeated release harmless.
  delete[] pool.values;
  pool.values = nullptr;
  pool.count = 0;
}

}  // namespace kro
