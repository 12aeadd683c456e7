// The three tone curves the scene reader builds at every load and the texture
// section applies to material pictures: a fourth power, a cube and a square of
// the byte, each scaled back to 0..255 and truncated.
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kToneTableCount = 3;

// toneTables[0][i] = trunc(255 (i / 255)^4), [1][i] = trunc(i^3 / 65536),
// [2][i] = trunc(i^2 / 256), in single precision in that order. Global: the
// reader's entry fills them, the texture section reads them.
extern int32_t toneTables[kToneTableCount][256];

void buildToneTables();

}  // namespace kro
