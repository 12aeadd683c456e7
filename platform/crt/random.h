// The C runtime's pseudo-random sequence as the engine's original platform had it.
// Scene data and procedural models depend on the exact sequence, so it is ours, not
// the host C library's. Constant-initialised: static constructors may draw from it.
#pragma once

namespace kro {

constexpr int RAND_MAX_VALUE = 0x7FFF;

// Restarts the sequence; seed 1 is the state before any call.
void srand(unsigned int seed);

// Next value in 0..32767: state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF.
int rand();

}  // namespace kro
