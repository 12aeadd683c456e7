// The camera of the planet and torus scenes: a point on a sphere round the
// origin that the arrow keys and Page Up / Page Down steer, and the view
// built from an eye and a direction, which keeps the previous view when the
// direction is zero (the eye at its target).
#pragma once

#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"

namespace kro {

struct OrbitCamera {
  float distance;
  float vertical;    // radians above the horizontal plane (y is down)
  float horizontal;  // radians about the y axis

  // distance x (sin horizontal cos vertical, sin vertical, cos horizontal cos vertical).
  Vec3 eye() const;
  // The keys held down now change the camera once: Page Up / Page Down move
  // it by 0.1, Left / Right and Up / Down turn it by 0.01 radians. Called
  // once per drawn frame, whatever the frame time.
  void steer();
};

// view := identity looking from eye along direction, rolled by rollDegrees.
// A zero direction leaves view as it was: there is no way to look.
void aimView(Matrix4& view, const Vec3& eye, const Vec3& direction, float rollDegrees);

}  // namespace kro
