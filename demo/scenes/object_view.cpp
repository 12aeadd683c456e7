// The object scenes' camera view.
#include "demo/scenes/object_view.h"

namespace kro {

// Aims a camera matrix from eye to target; the zero-length test precedes the reset, so coinciding
// points change nothing.
void lookAtTarget(Matrix4& view, const Vec3& eye, const Vec3& target) {
  const Vec3 direction = target.minus(eye.x, eye.y, eye.z);
  if (direction.lengthSquared() == 0.0f) return;
  view.setIdentity();
  view.setCameraView(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z, 0.0f);
}

}  // namespace kro
