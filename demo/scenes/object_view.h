// The view of the scenes that place their own camera: from an eye towards a
// point, kept as it was when the two coincide (no direction to look along).
#pragma once

#include "foundation/matrix4.h"
#include "foundation/vec.h"

namespace kro {

// view := the camera view from eye along target - eye, roll 0. A zero
// direction leaves view untouched, so a scene keeps its previous frame's view
// (callers start from identity).
void lookAtTarget(Matrix4& view, const Vec3& eye, const Vec3& target);

}  // namespace kro
