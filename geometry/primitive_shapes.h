// Helpers shared by the procedural primitives (internal to geometry/).
#pragma once

#include <cstdint>

#include "foundation/vec.h"

namespace kro {

class MeshObject;

// Single-precision constants of the generators.
constexpr float kPrimitivePi = 3.1415927f;
constexpr float kPrimitiveTwoPi = 6.2831855f;

// Angle of vertex i of a ring of n: i 2 pi / n.
inline float ringAngle(int i, int n) {
  return static_cast<float>(i) * kPrimitiveTwoPi / static_cast<float>(n);
}

// Sizes an empty mesh for a primitive, clears the new records and names it
// "OBJ". False, and the mesh untouched, when a count does not fit in 32 bits.
bool startPrimitive(MeshObject& mesh, int64_t vertexCount, int64_t faceCount);

}  // namespace kro
