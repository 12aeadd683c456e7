// The linear congruential generator behind srand/rand.
#include "platform/crt/random.h"

#include <cstdint>

namespace kro {

namespace {
// Constant-initialised, so it holds seed 1 before any static constructor runs.
uint32_t randomState = 1;
}  // namespace

void srand(unsigned int seed) { randomState = seed; }

int rand() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

}  // namespace kro
