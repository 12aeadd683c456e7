// The orthonormal frame built around a pointing direction and an up vector,
// shared by the camera view, the align builders and Vec3::setPerpendicularAxis.
// The two makers differ only in what they do when the direction is almost
// parallel to the up vector.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

struct DirectionFrame {
  Vec3 direction;  // the direction, of unit length unless it was zero
  Vec3 up;         // the up vector made perpendicular to the direction
  Vec3 side;       // direction x up
};

// When |dot| > 1 - pointTolerance, up' is (+-1, 0, 0) by the sign of dot.
DirectionFrame makeFixedAxisFrame(const Vec3& direction, const Vec3& up, float pointTolerance);

// When |dot| > 0.9999, retries with the up vector's components rotated (z, x, y).
DirectionFrame makeRotatedUpFrame(const Vec3& direction, const Vec3& up);

}  // namespace kro
