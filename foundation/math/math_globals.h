// The two settings every geometric builder reads at call time: the global up
// direction of the camera and orientation builders, and the shared tolerance.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

// (0, -1, 0) before any code runs; written only by setUpVector.
extern Vec3 upVector;

// Stores the components as given: the builders expect a unit vector.
void setUpVector(float x, float y, float z);

// 1e-5, or 1e-7 while a scene with fine tolerances is loaded. The mesh code
// knows the same variable as pointTolerance.
extern float mathEpsilon;
inline float& pointTolerance = mathEpsilon;

}  // namespace kro
