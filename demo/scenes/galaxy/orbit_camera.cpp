// The steered orbit camera and the guarded view.
#include "demo/scenes/galaxy/orbit_camera.h"

#include <cmath>

#include "app/input_state.h"
#include "platform/win32/virtual_keys.h"
#include "world/world.h"

namespace kro {

namespace {

// Keeps a distance and two angles that the held keys change, and turns them into an eye point and
// a view matrix. A caller that takes the eye before steering shows a key's effect one frame later.
constexpr float kOrbitCameraDistanceStep = 0.1f;
constexpr float kOrbitCameraAngleStep = 0.01f;

bool held(int key) { return inputState.keyDown[key] != 0; }

}  // namespace

// With distance 40, vertical -0.785 and horizontal 0 the eye is about (0, -28.3, 28.3), which is
// above the origin because y is down.
Vec3 OrbitCamera::eye() const {
  const float c = std::cos(vertical);
  return Vec3(distance * (std::sin(horizontal) * c), distance * std::sin(vertical),
              distance * (std::cos(horizontal) * c));
}

void OrbitCamera::steer() {
  if (held(VK_PRIOR)) distance -= kOrbitCameraDistanceStep;
  if (held(VK_NEXT)) distance += kOrbitCameraDistanceStep;
  if (held(VK_LEFT)) horizontal -= kOrbitCameraAngleStep;
  if (held(VK_RIGHT)) horizontal += kOrbitCameraAngleStep;
  if (held(VK_UP)) vertical -= kOrbitCameraAngleStep;
  if (held(VK_DOWN)) vertical += kOrbitCameraAngleStep;
}

void aimView(Matrix4& view, const Vec3& eye, const Vec3& direction, float rollDegrees) {
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return;
  view.setIdentity();
  view.setCameraView(eye.x, eye.y, eye.z, direction.x, direction.y, direction.z, rollDegrees, world.tolerances.point);
}

}  // namespace kro
