// The global up direction every camera and orientation builder reads at call time.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

// (0, -1, 0) before any code runs; written only by setUpVector.
extern Vec3 upVector;

// Stores the components as given: the builders expect a unit vector.
void setUpVector(float x, float y, float z);

}  // namespace kro
