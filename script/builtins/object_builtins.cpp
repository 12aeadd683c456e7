/*
 * Gives scripts control of world and added objects, the scene camera and the scene player.
 * Handlers that touch a mesh find it through one of two lookups, bounded by the table size or by
 * the object count, and do nothing when it yields null. Placement lives in POS and ROT; for added
 * objects some handlers also rebuild the stored matrix from them, while others leave it alone.
 * Camera and player settings are shared variables that the handlers simply overwrite.
 */
#include "script/builtins/object_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/crt/random.h"
#include "render/renderer.h"
#include "script/code_slices.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace kro {

namespace {

bool inSlots(int32_t n) { return n >= 0 && n < kSceneObjectSlots; }

Vec3 argumentVec3(const ScriptVariable* arguments) {
  return Vec3(arguments[0].floatValue, arguments[1].floatValue, arguments[2].floatValue);
}

// Replaces a stored text with a malloc'd copy of text.
void storeText(char*& slot, const char* text) {
  // The old copy is freed before text is read, so text must not point into it, and it must not be
  // null.
  std::free(slot);
  const size_t length = std::strlen(text);
  slot = static_cast<char*>(std::malloc(length + 1));
  if (slot != nullptr) std::memcpy(slot, text, length + 1);
}

}  // namespace

MeshObject* worldObjectSlot(int32_t n) { return inSlots(n) ? world.objects[n].mesh : nullptr; }
MeshObject* addedObjectSlot(int32_t n) { return inSlots(n) ? world.addedObjects[n].mesh : nullptr; }
// Both limits apply: a count larger than the table still cannot index past it.
MeshObject* countedWorldObject(int32_t n) {
  return n >= 0 && n < world.objectCount ? worldObjectSlot(n) : nullptr;
}
MeshObject* countedAddedObject(int32_t n) {
  return n >= 0 && n < world.addedCount ? addedObjectSlot(n) : nullptr;
}

void rebuildAddedMatrix(MeshObject& m) {
  m.worldMatrix.setIdentity();
  // Rotation goes in before translation so the object turns about its own origin; the other order
  // would swing POS around the world's origin.
  m.worldMatrix.rotateEulerDegrees(m.ROT.x, m.ROT.y, m.ROT.z);
  m.worldMatrix.translate(m.POS.x, m.POS.y, m.POS.z);
  m.matrixMode = kMatrixModeStored;
}

int32_t setObjectPosition(ScriptVariable* arguments) {
  if (MeshObject* m = worldObjectSlot(arguments[0].intValue)) m->POS = argumentVec3(arguments + 1);
  return 0;
}

int32_t setObjectRotation(ScriptVariable* arguments) {
  if (MeshObject* m = worldObjectSlot(arguments[0].intValue)) m->ROT = argumentVec3(arguments + 1);
  return 0;
}

int32_t setObjectStartPosition(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  MeshObject* const m = worldObjectSlot(n);
  if (m == nullptr || world.animBlock == nullptr) return 0;
  m->POS = world.animBlock->objectStartPositions[n];
  m->ROT = world.animBlock->objectStartRotations[n];
  return 0;
}

int32_t setObjectAddedPosition(ScriptVariable* arguments) {
  if (MeshObject* m = addedObjectSlot(arguments[0].intValue)) {
    m->POS = argumentVec3(arguments + 1);
    rebuildAddedMatrix(*m);
  }
  return 0;
}

int32_t setObjectAddedRotation(ScriptVariable* arguments) {
  if (MeshObject* m = addedObjectSlot(arguments[0].intValue)) {
    m->ROT = argumentVec3(arguments + 1);
    rebuildAddedMatrix(*m);
  }
  return 0;
}

int32_t setObjectAddedToAdded(ScriptVariable* arguments) {
  MeshObject* const m = addedObjectSlot(arguments[0].intValue);
  const MeshObject* const source = addedObjectSlot(arguments[1].intValue);
  if (m == nullptr || source == nullptr) return 0;
  // Placement is taken from the source's POS and ROT rather than its matrix, so a move made by
  // setAddedXYZ, which leaves the matrix as it was, is followed too.
  m->POS = source->POS;
  m->ROT = source->ROT;
  rebuildAddedMatrix(*m);
  return 0;
}

int32_t setObjectAddedStartPosition(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  MeshObject* const m = addedObjectSlot(n);
  if (m == nullptr || world.animBlock == nullptr) return 0;
  m->POS = world.animBlock->addedStartPositions[n];
  m->ROT = world.animBlock->addedStartRotations[n];
  rebuildAddedMatrix(*m);
  return 0;
}

int32_t setXYZ(ScriptVariable* arguments) {
  if (MeshObject* m = countedWorldObject(arguments[0].intValue)) m->POS = argumentVec3(arguments + 1);
  return 0;
}

int32_t setRXYZ(ScriptVariable* arguments) {
  if (MeshObject* m = countedWorldObject(arguments[0].intValue)) m->ROT = argumentVec3(arguments + 1);
  return 0;
}

// Only POS is written. An object whose matrixMode is already kMatrixModeStored keeps the
// worldMatrix built earlier until a handler calls rebuildAddedMatrix.
int32_t setAddedXYZ(ScriptVariable* arguments) {
  if (MeshObject* m = countedAddedObject(arguments[0].intValue)) m->POS = argumentVec3(arguments + 1);
  return 0;
}

int32_t setAddedRXYZ(ScriptVariable* arguments) {
  if (MeshObject* m = countedAddedObject(arguments[0].intValue)) m->ROT = argumentVec3(arguments + 1);
  return 0;
}

int32_t setObjectText(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  // The text is kept by slot number, whether or not the slot holds a mesh.
  if (inSlots(n)) storeText(worldObjectTexts[n], arguments[1].text);
  return 0;
}

int32_t setObjectAddedText(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  if (inSlots(n)) storeText(addedObjectTexts[n], arguments[1].text);
  return 0;
}

int32_t setAddedShadow(ScriptVariable* arguments) {
  if (MeshObject* m = countedAddedObject(arguments[0].intValue)) {
    m->castsShadow = static_cast<uint32_t>(arguments[1].intValue);
  }
  return 0;
}

int32_t resetTags(ScriptVariable*) {
  objectTag.fill(kNoObjectTag);
  return 0;
}

namespace {

// Sets a switch of world object or added object n (argument 0) to argument 1.
template <typename Record>
int32_t storeFlag(Record* records, int32_t Record::*flag, const ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  // The value is stored, not flipped, so repeating a call changes nothing. Empty slots take it
  // too, since no mesh is looked up.
  if (inSlots(n)) records[n].*flag = arguments[1].intValue;
  return 0;
}

}  // namespace

int32_t toggleAddedVisible(ScriptVariable* arguments) {
  return storeFlag(world.addedObjects, &AddedObject::visible, arguments);
}
int32_t toggleWorldVisible(ScriptVariable* arguments) {
  return storeFlag(world.objects, &WorldObject::visible, arguments);
}
int32_t toggleAddedAnim(ScriptVariable* arguments) {
  return storeFlag(world.addedObjects, &AddedObject::animated, arguments);
}
int32_t toggleWorldAnim(ScriptVariable* arguments) {
  return storeFlag(world.objects, &WorldObject::animated, arguments);
}

namespace {

struct ClipPoint {
  float x, y, z, w;
};

// p (w = 1) times m, row-vector convention.
ClipPoint transformClip(const ClipPoint& p, const Matrix4& m) {
  ClipPoint r{};
  r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0];
  r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1];
  r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2];
  r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3];
  return r;
}

ClipPoint divideByW(const ClipPoint& p) {
  // A zero w cannot be divided by, so the point passes unchanged; otherwise w becomes 1 and the
  // result can go straight into the next transform.
  if (p.w == 0.0f) return p;
  return ClipPoint{p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
}

// Box corner c has the maximum x when bit 0 is set, y bit 1, z bit 2; each
// face lists its four corners.
constexpr int kBoxFaces[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5},
                                 {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};

}  // namespace

// Projects the eight corners of the local bounds and returns 1 as soon as one face is not wholly
// past a single bound. It works from POS and ROT, not worldMatrix, and does not consult the
// visible flag.
int32_t isAddedVisible(ScriptVariable* arguments) {
  const MeshObject* const m = addedObjectSlot(arguments[0].intValue);
  if (m == nullptr) return 0;
  Matrix4 place{};
  place.setIdentity();
  place.rotateEulerDegrees(m->ROT.x, m->ROT.y, m->ROT.z);
  place.translate(m->POS.x, m->POS.y, m->POS.z);
  const Matrix4& p = renderer.projectionMatrix;
  float screenX[8] = {};
  float screenY[8] = {};
  int behind = 0;
  for (int c = 0; c < 8; ++c) {
    // Corner 5 is binary 101: maximum x, minimum y, maximum z.
    const ClipPoint local{(c & 1) ? m->localBoundsMax.x : m->localBoundsMin.x,
                          (c & 2) ? m->localBoundsMax.y : m->localBoundsMin.y,
                          (c & 4) ? m->localBoundsMax.z : m->localBoundsMin.z, 1.0f};
    const ClipPoint view = divideByW(transformClip(transformClip(local, place), renderer.viewMatrix));
    // With positive bounds a corner left at (0, 0) adds to none of the four counts, so a face
    // containing one passes, and a box partly behind the near plane counts as visible.
    if (view.z < renderer.nearPlane) {
      ++behind;  // stays at the screen's centre
      continue;
    }
    const ClipPoint screen = divideByW(transformClip(view, p));
    screenX[c] = screen.x;
    screenY[c] = screen.y;
  }
  // Without this exit the zeros left in both arrays would let the faces pass for a box entirely
  // behind the near plane.
  if (behind == 8) return 0;
  // A zero scale gives a bound of 0 instead of a division by zero.
  const float boundX = p.m[0][0] != 0.0f ? 1.0f / p.m[0][0] : 0.0f;
  const float boundY = p.m[1][1] != 0.0f ? 1.0f / p.m[1][1] : 0.0f;
  for (const auto& face : kBoxFaces) {
    int right = 0, left = 0, above = 0, below = 0;
    for (const int c : face) {
      right += screenX[c] > boundX;
      left += screenX[c] < -boundX;
      above += screenY[c] > boundY;
      below += screenY[c] < -boundY;
    }
    // A face is ruled out only when all four corners are past the same bound. Two corners to the
    // left and two to the right still pass, since the face may span the view.
    if (right < 4 && left < 4 && above < 4 && below < 4) return 1;
  }
  return 0;
}

int32_t Focus(ScriptVariable* arguments) {
  focusMode = 0;
  world.focusIndex = arguments[0].intValue;
  return 0;
}

int32_t FocusAdded(ScriptVariable* arguments) {
  // This discards what CameraAdded and TargetAdded set, so a script has to call those after
  // FocusAdded. Focus leaves both values alone.
  eyeObject = -1;
  targetObject = -1;
  focusMode = 1;
  world.focusIndex = arguments[0].intValue;
  return 0;
}

int32_t CameraAdded(ScriptVariable* arguments) {
  eyeObject = arguments[0].intValue;
  return 0;
}

int32_t TargetAdded(ScriptVariable* arguments) {
  targetObject = arguments[0].intValue;
  return 0;
}

int32_t Camera(ScriptVariable* arguments) {
  world.orbitAngleX = arguments[0].intValue;
  world.orbitAngleY = arguments[1].intValue;
  world.orbitDistance = static_cast<float>(arguments[2].intValue);
  return 0;
}

int32_t setParam(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  // Numbers outside the switches' range are ignored, so sceneSwitch is not asked for a switch that
  // does not exist.
  if (n >= kSwitchDrawEnv && n <= kSwitchObjInfos) sceneSwitch(static_cast<SceneSwitch>(n)) = arguments[1].intValue;
  return 0;
}

int32_t setShadows(ScriptVariable* arguments) {
  shadowSwitch = arguments[0].intValue;
  return 0;
}

int32_t toggleInteractions(ScriptVariable* arguments) {
  interactionSwitch = arguments[0].intValue;
  return 0;
}

int32_t getLoop(ScriptVariable*) { return sceneAnimation.loopCount; }

int32_t StopAnim(ScriptVariable*) {
  // The loop covers the whole table, not just the counted objects. Added objects become visible
  // again, while world objects keep their visible switch and only have animation turned back on.
  for (int32_t i = 0; i < kSceneObjectSlots; ++i) {
    world.addedObjects[i].visible = 1;
    world.addedObjects[i].animated = 1;
    world.objects[i].animated = 1;
  }
  keyTime = 0.0f;
  scenePlaying = 0;
  world.sceneByte = 0;
  restartSceneAnimation();
  return 0;
}

int32_t executeKRO(ScriptVariable* arguments) {
  // A name longer than the buffer is cut, as the scene name slot allows.
  if (std::snprintf(queuedSceneName, sizeof queuedSceneName, "%s/%s", dataDirectory, arguments[0].text) < 0) {
    // snprintf is negative only on a failure; for a cut name it returns the full length, so the
    // shortened name stays in use.
    queuedSceneName[0] = '\0';
  }
  // The scene is only queued here, and the request is raised after the name is in place.
  queuedSceneRequest = 1;
  return 0;
}

int32_t scriptRand(ScriptVariable* arguments) {
  const int32_t range = arguments[0].intValue;
  // Zero is caught first because a remainder by 0 is undefined. A range of 6 gives 0 to 5 from a
  // non-negative draw.
  return range == 0 ? 0 : kro::rand() % range;
}

int32_t scriptMod(ScriptVariable* arguments) {
  const int32_t m = arguments[1].intValue;
  // For example, -7 by 3 gives -1, not 2.
  return m == 0 ? 0 : safeRemainder(arguments[0].intValue, m);
}

}  // namespace kro
