/*
 * Overwrites the vector with one of two axes taken from a single direction frame built against a
 * fixed axis.
 */
#include "foundation/math/vec.h"

#include "foundation/math/direction_frame.h"

namespace kro {

void Vec3::setPerpendicularAxis(float dx, float dy, float dz, int wantSide, float pointTolerance) {
  const DirectionFrame frame = makeFixedAxisFrame(Vec3(dx, dy, dz), Vec3(0.0f, -1.0f, 0.0f), pointTolerance);
  *this = wantSide != 0 ? frame.side : frame.up;
}

}  // namespace kro
