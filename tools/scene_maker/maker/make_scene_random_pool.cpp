// make_scene loads the scenes it lights, and plants take their numbers from
// the engine's random pool, which the show defines with its singletons: the
// program, linking no show, holds its own, filled as the engine's.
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
