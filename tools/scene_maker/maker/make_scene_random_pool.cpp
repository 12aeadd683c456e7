// Plants take their numbers from the engine's random pool, which the show
// defines with its singletons (demo/). The programs and tests that load scenes
// without linking the show (make_scene, which loads the scenes it lights,
// make_show_data, the formats and show tests, the scene_load fuzz target)
// hold this one, filled as the engine's.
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
