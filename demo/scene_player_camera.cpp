// The orbit camera, the choice of the focus object and the visibility step of
// a KRO scene's frame.
#include <cmath>

#include "demo/scene_player.h"
#include "demo/scene_views.h"
#include "render/renderer.h"
#include "geometry/mesh/mesh_object.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace kro {

namespace {

// Orbit angles count 4096ths of a turn.
constexpr float kOrbitAngleToRadians = 2.0f * 3.14159265358979f / 4096.0f;

// Added object n when a script's index names one.
const MeshObject* addedObjectAt(int32_t n) {
  // A null mesh in a valid slot and an index out of range both come back as null, so callers need
  // just one test.
  return n >= 0 && n < world.addedCount ? world.addedObjects[n].mesh : nullptr;
}

}  // namespace

// Leaves an offset in cameraEye, not a position; updateSceneCamera adds the target. Both angles 0
// give (0, 0, d), and orbitAngleX = 1024, a quarter turn, gives (d, 0, 0).
void updateOrbitCamera() {
  const float a = static_cast<float>(world.orbitAngleX) * kOrbitAngleToRadians;
  const float b = static_cast<float>(world.orbitAngleY) * kOrbitAngleToRadians;
  const float d = world.orbitDistance;
  cameraEye = Vec3(std::sin(a) * std::cos(b) * d, std::sin(b) * d, std::cos(a) * std::cos(b) * d);
}

// Needs a fresh offset from updateOrbitCamera before each call, because the target is added onto
// cameraEye and would pile up otherwise.
void updateSceneCamera() {
  if (focusMode == 0 && world.objectCount > 0) {
    // The corrected index is stored, so later frames start from object 0 too.
    if (world.focusIndex < 0 || world.focusIndex >= world.objectCount) world.focusIndex = 0;
    cameraTarget = world.objects[world.focusIndex].mesh->POS;
  } else if (world.addedCount > 0) {
    if (world.focusIndex >= 0 && world.focusIndex < world.addedCount) {
      cameraTarget = world.addedObjects[world.focusIndex].mesh->POS;
    } else {
      world.focusIndex = 0;
      cameraTarget = world.objectCount > 0 ? world.objects[0].mesh->POS : Vec3(0.0f, 0.0f, 0.0f);
    }
  }
  // The key frames place eye and target themselves while the range plays.
  if (scenePlaying == 1 && sceneSwitch(kSwitchCamera) != 0) return;
  cameraTarget = Vec3(cameraTarget.x + cameraTargetOffset.x, cameraTarget.y + cameraTargetOffset.y,
                      cameraTarget.z + cameraTargetOffset.z);
  // The target already includes cameraTargetOffset here, so eye and target shift together and the
  // viewing direction stays the same.
  cameraEye = Vec3(cameraEye.x + cameraTarget.x, cameraEye.y + cameraTarget.y, cameraEye.z + cameraTarget.z);
}

void updateSceneView() {
  if (sceneSwitch(kSwitchCamera) == 0) {
    updateOrbitCamera();
    updateSceneCamera();
    // Scripts store these indices unchecked.
    if (const MeshObject* eye = addedObjectAt(eyeObject)) cameraEye = eye->POS;
    // Comes after the orbit step so that a named object overrides its result; eye and target can
    // be overridden separately.
    if (const MeshObject* target = addedObjectAt(targetObject)) cameraTarget = target->POS;
  }
  sceneView.setIdentity();
  // The view takes a direction, target minus eye, whereas the World below takes the target point
  // itself.
  sceneView.setCameraView(cameraEye.x, cameraEye.y, cameraEye.z, cameraTarget.x - cameraEye.x,
                          cameraTarget.y - cameraEye.y, cameraTarget.z - cameraEye.z, 0.0f, world.tolerances.point);
  renderer.setViewMatrix(&sceneView.m[0][0]);
  world.setCamera(cameraEye.x, cameraEye.y, cameraEye.z, cameraTarget.x, cameraTarget.y, cameraTarget.z);
}

void updateSceneVisibility() {
  for (int32_t k = 0; k < world.objectCount; ++k) {
    // Any non-zero script value becomes 1.
    if (world.objects[k].mesh != nullptr) world.objects[k].mesh->visible = world.objects[k].visible != 0 ? 1 : 0;
  }
  for (int32_t k = 0; k < world.addedCount; ++k) {
    MeshObject* const m = world.addedObjects[k].mesh;
    if (m == nullptr) continue;
    // Looked up again on each call, since the object may have moved into another world object.
    m->worldIndex = world.findObjectAtPoint(m->POS.x, m->POS.y, m->POS.z);
    m->visible = 1;
  }
}

}  // namespace kro
