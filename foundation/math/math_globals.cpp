#include "foundation/math/math_globals.h"

namespace kro {

// Both are constant-initialised, so they hold their values before any static constructor runs.
Vec3 upVector{0.0f, -1.0f, 0.0f};
float mathEpsilon = 1e-5f;

void setUpVector(float x, float y, float z) { upVector.set(x, y, z); }

}  // namespace kro
