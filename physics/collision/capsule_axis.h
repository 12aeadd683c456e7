// The world axis of a capsule body, shared by its tests against spheres,
// capsules, triangles and planes.
#pragma once

#include "physics/collision/collision_math.h"
#include "physics/prop.h"

namespace kro {

// The local axis turned by the rotation of the body's orientation, computed now
// (not the cached matrix), and normalised; an axis of no length stays zero.
inline Vec3 capsuleWorldAxis(const Prop& capsule) {
  Matrix4 rotation{};
  capsule.rotationMatrix(rotation);
  return unit(times(capsule.capsuleAxis, rotation));
}

}  // namespace kro
