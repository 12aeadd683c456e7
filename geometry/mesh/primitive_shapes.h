// Helpers shared by the procedural primitives (internal to geometry/).
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

class MeshObject;

// Single-precision constants of the generators.
constexpr float kPrimitivePi = 3.1415927f;
constexpr float kPrimitiveTwoPi = 6.2831855f;

// Angle of vertex i of a ring of n: i 2 pi / n.
inline float ringAngle(int i, int n) {
  return static_cast<float>(i) * kPrimitiveTwoPi / static_cast<float>(n);
}

// The records a primitive asks for. Both 0 for a count below the primitive's
// smallest, which leaves the mesh empty. Callers with a budget (the modelling
// language) check a size here before anything is made.
struct PrimitiveSize {
  int64_t vertices;
  int64_t faces;
};
constexpr PrimitiveSize kBoxSize{24, 12};
constexpr PrimitiveSize kPlaneSize{4, 2};
inline PrimitiveSize cylinderSize(int n) {
  const int64_t k = n;
  return n < 1 ? PrimitiveSize{0, 0} : PrimitiveSize{4 * k + 6, 4 * k};
}
inline PrimitiveSize sphereSize(int n) {
  const int64_t k = n;
  return n < 3 ? PrimitiveSize{0, 0} : PrimitiveSize{(k - 1) * k + 2, (2 * k - 2) * k};
}

// Sizes an empty mesh for a primitive, clears the new records and names it
// "OBJ". False, and the mesh untouched, when a count does not fit in 32 bits.
bool startPrimitive(MeshObject& mesh, int64_t vertexCount, int64_t faceCount);

}  // namespace kro
