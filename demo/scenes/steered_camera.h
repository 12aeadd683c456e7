// The camera of the object scenes that circle their subject at a distance
// with two angles, which the arrow keys and Page Up / Page Down also steer,
// and the view of those scenes built from an eye and a target.
#pragma once

#include "foundation/vec.h"

namespace kro {

struct InputState;

struct SteeredCamera {
  float distance;
  float angleA;  // vertical
  float angleB;  // horizontal
};

// distance x (sin B cos A, sin A, cos B cos A).
Vec3 steeredEye(const SteeredCamera& camera);

// The keys held down move the camera once per call, whatever the frame time:
// Page Up and Page Down the distance by 0.1, Left and Right B by 0.01, Up and
// Down A by 0.01.
void steerCamera(SteeredCamera& camera, const InputState& input);

// objectSceneView := the view from eye towards target. An eye at the target
// gives no direction: the view stays as it was (the previous frame's; the
// scenes start from identity).
void setObjectSceneView(const Vec3& eye, const Vec3& target);

}  // namespace kro
