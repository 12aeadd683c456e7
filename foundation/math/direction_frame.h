// The orthonormal frame built around a pointing direction and an up vector,
// shared by the camera view, the align builders and Vec3::setPerpendicularAxis.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

// What to do when the direction is almost parallel to the up vector.
enum class NearParallelRule {
  kFixedXAxis,  // |dot| > 1 - mathEpsilon: up' = (+-1, 0, 0) by the sign of dot
  kRotatedUp,   // |dot| > 0.9999: retry with the up vector's components rotated (z, x, y)
};

struct DirectionFrame {
  Vec3 direction;  // the direction, of unit length unless it was zero
  Vec3 up;         // the up vector made perpendicular to the direction
  Vec3 side;       // direction x up
};

DirectionFrame makeDirectionFrame(const Vec3& direction, const Vec3& up, NearParallelRule rule);

}  // namespace kro
