// The motion of the torus scene: the turns of the two galaxy systems, the
// growth of the tori that jumps back every 0.5 and the growth of the eight
// galaxy copies that hands each copy's place to the next every 0.25.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"

namespace kro {

constexpr int32_t kToreCopies = 16;
constexpr int32_t kGalaxyCopies = 8;

struct ToreMotion {
  float turnA = 0.0f;   // system A about y
  float turnB = -0.45f; // system B about y
  float growth = 0.0f;  // tori, 0..0.5
  float galaxyGrowth = 0.0f;  // galaxy copies, 0..0.25
  int32_t growthWraps = 0;
  int32_t galaxyWraps = 0;

  // Moves on by dt frame-time units; a large dt wraps the growths as often
  // as it takes.
  void advance(float dt);
  // The scale of torus copy i (0..15): 2 i + growth, halved while the wrap
  // count is even.
  float toreScale(int32_t i) const;
  // Galaxy copy j (0..7): scaled by 0.25 j + galaxyGrowth, then turned by
  // (90, 0, 90) degrees when galaxyWraps + j is odd.
  Matrix4 galaxyCopy(int32_t j) const;
};

}  // namespace kro
