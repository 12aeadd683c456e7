// Key-frame playback: the key time, the single end and the wrap, and the
// camera and objects placed between two keys.
#include <cmath>

#include "demo/scene_player.h"
#include "formats/scene_read/scene_animation.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/quaternion.h"
#include "geometry/mesh/mesh_object.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/scene_state.h"
#include "script/script.h"
#include "world/world.h"

namespace kro {

namespace {

// One key per 1000 frame units at speed 1.
constexpr float kKeysPerSpeedUnit = 0.1f * 0.01f;

// The last key the tracks hold for NBFRAMES: scripts may write it, but no
// track is read at or past the key count the reader allocated. -1 when the
// record holds no tracks.
int32_t playableLastKey(const SceneAnimation& a) {
  if (a.trackKeys <= 0) return -1;
  const int32_t last = scriptHostInts[kHostNbFrames];
  if (last < 0) return 0;
  return last < a.trackKeys ? last : a.trackKeys - 1;
}

Vec3 lerp(const Vec3& a, const Vec3& b, float f) {
  return Vec3(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

// Rotate by the Euler angles, then by q, then move to POS (row vectors).
void storeAddedMatrix(MeshObject& m, const Quaternion& q) {
  Matrix4 t{};
  t.setIdentity();
  t.rotateEulerDegrees(m.ROT.x, m.ROT.y, m.ROT.z);
  t.rotateQuaternion(q.w, q.x, q.y, q.z);
  t.translate(m.POS.x, m.POS.y, m.POS.z);
  m.worldMatrix = t;
  m.matrixMode = kMatrixModeStored;
}

// Everything between keys i and j at blend f.
void placeBetweenKeys(const SceneAnimation& a, int32_t i, int32_t j, float f) {
  if (sceneSwitch(kSwitchCamera) != 0) {
    cameraEye = lerp(a.positionTrack[i], a.positionTrack[j], f);
    cameraTarget = lerp(a.targetTrack[i], a.targetTrack[j], f);
    cameraTargetOffset = lerp(a.targetOffsetTrack[i], a.targetOffsetTrack[j], f);
    world.orbitDistance = a.distanceTrack[i] + (a.distanceTrack[j] - a.distanceTrack[i]) * f;
  }
  for (int32_t k = 0; k < world.objectCount; ++k) {
    MeshObject* const m = world.objects[k].mesh;
    // A physics environment moves its objects itself.
    if (m == nullptr || m->dynamic != 0 || world.objects[k].animated == 0) continue;
    const Vec3* const p = a.objectPositionTracks[k];
    const Vec3* const r = a.objectRotationTracks[k];
    if (p == nullptr || r == nullptr) continue;
    m->POS = lerp(p[i], p[j], f);
    m->ROT = lerp(r[i], r[j], f);
  }
  for (int32_t k = 0; k < world.addedCount; ++k) {
    MeshObject* const m = world.addedObjects[k].mesh;
    // A tagged object keeps the pose its physics body or script gives it.
    if (m == nullptr || world.addedObjects[k].animated == 0 || objectTag[k] >= 0) continue;
    const Vec3* const p = a.addedPositionTracks[k];
    const Vec3* const r = a.addedRotationTracks[k];
    const Quaternion* const q = a.addedOrientationTracks[k];
    if (p == nullptr || r == nullptr || q == nullptr) continue;
    m->POS = lerp(p[i], p[j], f);
    m->ROT = lerp(r[i], r[j], f);
    Quaternion blended{};
    blended.slerp(q[i], q[j], f, world.tolerances.point);
    storeAddedMatrix(*m, blended);
  }
}

}  // namespace

void updateScenePlayback() {
  SceneAnimation& a = sceneAnimation;
  if (a.enabled == 0) return;
  if (sceneSwitch(kSwitchExecuteScript) != 0 && scriptCompiled != 0 && scriptEngine.loopFunction != nullptr) {
    scriptEngine.loopFunction->run(nullptr, nullptr);
  }
  keyTime += static_cast<float>(scriptHostInts[kHostSpeed]) * scriptTimeDt * kKeysPerSpeedUnit;
  const int32_t last = playableLastKey(a);
  if (last < 0) return;
  if (keyTime > static_cast<float>(last) && sceneSwitch(kSwitchSingle) == 1) {
    if (sceneSwitch(kSwitchExecuteScript) != 0) restartSceneAnimation();
    keyTime = 0.0f;
    scenePlaying = 0;
    world.sceneByte = 0;
    a.currentKey = 0;
    scriptHostInts[kHostKey] = 0;
    applySceneKeyFrame(0);
    return;
  }
  const int32_t n = last + 1;
  const float range = static_cast<float>(n);
  // At most one wrap per frame, either way: a negative speed plays the range
  // backwards. Only a wrap past the last key counts as a loop.
  if (keyTime > range) {
    a.loopCount += 1;
    keyTime -= range;
  } else if (keyTime < 0.0f) {
    keyTime += range;
  }
  // floor equals trunc for the key times a wrap leaves; a time still outside
  // the range after its one wrap is read at its place within the range.
  const double whole = std::floor(static_cast<double>(keyTime));
  double key = std::fmod(whole, static_cast<double>(n));
  if (key < 0.0) key += n;
  const int32_t i = key >= 0.0 && key < n ? static_cast<int32_t>(key) : 0;
  const int32_t j = (i + 1) % n;
  const float f = std::isfinite(keyTime) ? static_cast<float>(keyTime - whole) : 0.0f;
  placeBetweenKeys(a, i, j, f);
}

void applySceneKeyFrame(int32_t key) {
  const SceneAnimation& a = sceneAnimation;
  if (a.enabled == 0 || scenePlaying != 0) return;
  if (key < 0 || key >= a.trackKeys) return;
  if (sceneSwitch(kSwitchCamera) != 0) {
    cameraEye = a.positionTrack[key];
    cameraTarget = a.targetTrack[key];
    cameraTargetOffset = a.targetOffsetTrack[key];
    world.orbitDistance = a.distanceTrack[key];
  }
  for (int32_t k = 0; k < world.objectCount; ++k) {
    MeshObject* const m = world.objects[k].mesh;
    if (m == nullptr || a.objectPositionTracks[k] == nullptr || a.objectRotationTracks[k] == nullptr) continue;
    m->POS = a.objectPositionTracks[k][key];
    m->ROT = a.objectRotationTracks[k][key];
  }
  for (int32_t k = 0; k < world.addedCount; ++k) {
    MeshObject* const m = world.addedObjects[k].mesh;
    if (m == nullptr || a.addedPositionTracks[k] == nullptr || a.addedRotationTracks[k] == nullptr ||
        a.addedOrientationTracks[k] == nullptr) {
      continue;
    }
    m->POS = a.addedPositionTracks[k][key];
    m->ROT = a.addedRotationTracks[k][key];
    storeAddedMatrix(*m, a.addedOrientationTracks[k][key]);
  }
}

}  // namespace kro
