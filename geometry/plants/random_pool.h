// RandomPool: the engine's fixed table of pseudo-random integers, made once at
// start-up (formats/random_pool_fill.h) and read by the plant growth, so that a
// plant grows the same way on every load.
#pragma once

#include <cstdint>

namespace kro {

struct RandomPool {
  int32_t* values = nullptr;  // count values, allocated with new[]
  int32_t count = 0;          // 0 when empty or released
  int32_t cursor = 0;         // index of the next value to draw
};

// The engine's pool, defined and filled with the other singletons before
// WinMain; the scene reader hands it to every plant. Tests fill their own.
extern RandomPool randomPool;

}  // namespace kro
