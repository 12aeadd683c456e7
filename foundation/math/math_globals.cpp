#include "foundation/math/math_globals.h"

namespace kro {

// Constant-initialised, so it holds its value before any static constructor runs.
Vec3 upVector{0.0f, -1.0f, 0.0f};

void setUpVector(float x, float y, float z) { upVector.set(x, y, z); }

}  // namespace kro
