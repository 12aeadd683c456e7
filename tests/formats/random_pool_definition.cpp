// The engine defines its random pool with the other singletons (demo/); the
// formats tests link no demo, so they hold their own, filled as the engine's.
#include "formats/random_pool_fill.h"

namespace kro {

namespace {

RandomPool filledPool() {
  RandomPool pool;
  fillRandomPool(pool);
  return pool;
}

}  // namespace

RandomPool randomPool = filledPool();

}  // namespace kro
