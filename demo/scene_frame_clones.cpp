// drawClones: the clone records the scripts placed, drawn while the scene
// plays.
#include <cmath>

#include "demo/frame_states.h"
#include "demo/scene_frame.h"
#include "foundation/math/matrix4.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/scene_state.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

namespace {

// A world object of mode word 0 is a plain room with lights of its own.
constexpr uint32_t kPlainObject = 0;
// The temporary light of a clone without one: this far against the sun, with
// this attenuation and range.
constexpr float kCloneLightDistance = 10.0f;
constexpr float kCloneLightAttenuation = 0.1f;
constexpr float kCloneLightRange = 50.0f;

// Renderer states put back after the clones: the stencil and depth-bias
// settings of their shadows and the target.
constexpr int32_t kStencilState = 12;
constexpr int32_t kSceneFrameClonesDepthBiasState = 11;

// The light of plain world object c for an object inside it: its first light
// slot, or its second when the first is the sun. False when both are the sun.
bool roomLight(const MeshObject& room, int32_t& light) {
  if (room.lightSlots[0] != kSunLight) {
    light = room.lightSlots[0];
    return true;
  }
  light = room.lightSlots[1];
  return light != kSunLight;
}

// A point light past the Renderer's lights, 10 units against the sun from p;
// the light count stays as it was, so the next frame's lights take the slot.
int32_t placeTemporaryLight(const Vec3& p) {
  Vec3 d = world.sunDirection;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0.0f) d = Vec3(d.x / length, d.y / length, d.z / length);
  const int32_t index = renderer.lightCount;
  const Vec3 at(p.x - d.x * kCloneLightDistance, p.y - d.y * kCloneLightDistance, p.z - d.z * kCloneLightDistance);
  renderer.setPointLight(index, at, world.sunColour[0], world.sunColour[1], world.sunColour[2],
                         kCloneLightAttenuation, kCloneLightRange);
  renderer.lightCount = index;
  return index;
}

void drawAddedClone(const CloneRecord& clone, const Matrix4& m) {
  const int32_t n = clone.objectIndex;
  if (n >= world.addedCount || world.addedObjects[n].mesh == nullptr) return;
  const Vec3& p = clone.position;
  const int32_t c = world.findObjectAtPoint(p.x, p.y, p.z);
  const bool inPlainObject = c >= 0 && world.objects[c].mesh != nullptr && world.objects[c].mesh->objectType == kPlainObject;
  int32_t light = -1;
  if (!inPlainObject || !roomLight(*world.objects[c].mesh, light)) light = placeTemporaryLight(p);
  if (clone.shadow == 1 && shadowSwitch != 0) world.drawObjectRecord(n, light, m);
  Matrix4 identity{};
  identity.setIdentity();
  if (inPlainObject) {
    world.drawReflectiveAddedSkinned(n, p, m, identity, -1, -1, 0, 0);
  } else {
    world.drawReflectiveAdded(n, light, p, m, identity, -1, -1, 0);
  }
}

}  // namespace

void drawClones() {
  if (scenePlaying != 1) return;
  if (shadowSwitch != 0) renderer.clearStencil();
  for (const CloneRecord& clone : cloneTable) {
    if (clone.objectIndex < 0) continue;
    Matrix4 m{};
    m.setIdentity();
    m.rotateEulerDegrees(clone.rotation.x, clone.rotation.y, clone.rotation.z);
    m.translate(clone.position.x, clone.position.y, clone.position.z);
    renderer.setWorldMatrix(&m.m[0][0]);
    if (clone.kind == kCloneWorldObject) {
      const int32_t i = clone.objectIndex;
      if (i < world.objectCount && world.objects[i].skeleton != nullptr) {
        world.objects[i].skeleton->interpolateKeys(clone.key1, clone.key2, clone.t, world.tolerances.point);
      }
    } else if (clone.kind == kCloneAddedObject) {
      drawAddedClone(clone, m);
    }
  }
  // The states the scene's shadow passes leave, as the next draws expect them.
  renderer.setState(kTargetState, 21);
  renderer.setState(kStencilState, 29);
  renderer.setState(kSceneFrameClonesDepthBiasState, 2);
  renderer.setState(kTargetState, 20);
  renderer.setState(kSceneFrameClonesDepthBiasState, 0);
}

}  // namespace kro
