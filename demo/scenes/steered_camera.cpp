// The steered camera and the object scenes' view.
#include "demo/scenes/steered_camera.h"

#include <cmath>

#include "app/input_state.h"
#include "demo/scene_views.h"
#include "platform/win32/virtual_keys.h"

namespace kro {

namespace {
// Keeps a camera on a sphere around the origin: held keys change its distance and two angles, from
// which the eye is computed, and a separate function builds the object scenes' view from an eye
// and a target.
constexpr float kDistanceStep = 0.1f;
constexpr float kAngleStep = 0.01f;
}  // namespace

// With both angles 0 and distance 10 the eye is (0, 0, 10); angleA raises y and angleB turns it
// about the y axis.
Vec3 steeredEye(const SteeredCamera& c) {
  const float cosA = std::cos(c.angleA);
  return Vec3(c.distance * (std::sin(c.angleB) * cosA), c.distance * std::sin(c.angleA),
              c.distance * (std::cos(c.angleB) * cosA));
}

void steerCamera(SteeredCamera& c, const InputState& input) {
  if (input.keyDown[VK_PRIOR] != 0) c.distance -= kDistanceStep;
  if (input.keyDown[VK_NEXT] != 0) c.distance += kDistanceStep;
  if (input.keyDown[VK_LEFT] != 0) c.angleB -= kAngleStep;
  if (input.keyDown[VK_RIGHT] != 0) c.angleB += kAngleStep;
  if (input.keyDown[VK_UP] != 0) c.angleA -= kAngleStep;
  if (input.keyDown[VK_DOWN] != 0) c.angleA += kAngleStep;
}

void setObjectSceneView(const Vec3& eye, const Vec3& target) {
  const Vec3 direction(target.x - eye.x, target.y - eye.y, target.z - eye.z);
  // Equal points give no direction to look in, so the previous view is kept.
  if (direction.lengthSquared() == 0.0f) return;
  objectSceneView.setIdentity();
  objectSceneView.setCameraView(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z, 0.0f);
}

}  // namespace kro
