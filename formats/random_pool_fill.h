// Filling and releasing the engine's RandomPool. The engine fills its pool once
// during static construction (engine/engine_singletons.cpp) and releases it at
// exit; nothing seeds the generator before, so the pool always holds the same
// values, and the plants of the scene files grow the way they were made.
#pragma once

#include "geometry/plants/random_pool.h"

namespace kro {

// The generator's next 1,500 values are discarded and the 1,000 after them
// kept in an array made with new[]; count 1000, cursor 0. Whatever the record
// held before is not released.
void fillRandomPool(RandomPool& pool);

// Deletes the values and empties the record (count 0, no values); the cursor
// stays. A second call does nothing.
void releaseRandomPool(RandomPool& pool);

}  // namespace kro
