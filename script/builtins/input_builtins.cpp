/*
 * Answers script queries about buttons, keys and typed characters from inputState, and tests the
 * cursor against an added object's projected bounds. MouseOff clears a button's state, and Number
 * and Alphabet compete for one pending character, which the first call takes. isMouseOnAdded also
 * leaves the renderer's view matrix set from the current camera.
 */
#include "script/builtins/input_builtins.h"

#include <cmath>

#include "app/input_state.h"
#include "foundation/math/matrix4.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/cursor.h"
#include "platform/win32/virtual_keys.h"
#include "render/renderer.h"
#include "script/builtins/object_builtins.h"
#include "script/builtins/query_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/code_slices.h"
#include "world/world.h"

namespace kro {

namespace {

// MouseButton's numbers: the script constant WHEEL is -1.
constexpr int32_t kLeftButton = 0;
constexpr int32_t kRightButton = 1;
constexpr int32_t kWheel = -1;
// Virtual keys of the pad numbers LEFT 0, RIGHT 1, UP 2, DOWN 3, SPACE 4, RETURN 5.
constexpr int kPadKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_SPACE, VK_RETURN};
constexpr int32_t kNoCharacter = -1;

// Takes the pending character into *c; false when none is pending.
bool takeTypedChar(int32_t* c) {
  if (inputState.typedCharValid == 0) return false;
  // Clearing the flag makes each typed character answer one call only.
  inputState.typedCharValid = 0;
  *c = inputState.typedChar;
  return true;
}

}  // namespace

int32_t MouseButton(ScriptVariable* arguments) {
  switch (arguments[0].intValue) {
    case kLeftButton: return inputState.leftButton;
    case kRightButton: return inputState.rightButton;
    case kWheel: return inputState.wheel;
    default: return 0;
  }
}

int32_t MouseOff(ScriptVariable* arguments) {
  // The stored state is cleared, so later MouseButton calls answer 0 until it is set again.
  if (arguments[0].intValue == kLeftButton) inputState.leftButton = 0;
  if (arguments[0].intValue == kRightButton) inputState.rightButton = 0;
  return 0;
}

int32_t xMouse(ScriptVariable*) { return inputState.mouseX; }
int32_t yMouse(ScriptVariable*) { return inputState.mouseY; }

int32_t fixMouse(ScriptVariable* arguments) {
  SetCursorPos(arguments[0].intValue, arguments[1].intValue);
  return 0;
}

int32_t testMouse(ScriptVariable* arguments) {
  // In double: the differences and squares of far-apart ints overflow an int.
  const double dx = static_cast<double>(arguments[0].intValue) - inputState.mouseX;
  const double dy = static_cast<double>(arguments[1].intValue) - inputState.mouseY;
  // The radius itself is outside: an offset of 3, 4 gives distance 5, which misses with radius 5
  // and hits with 6.
  return truncateToInt(std::sqrt(dx * dx + dy * dy)) < arguments[2].intValue ? 1 : 0;
}

int32_t Pad(ScriptVariable* arguments) {
  const int32_t key = arguments[0].intValue;
  // Numbers outside the table count as a key that is not down.
  if (key < 0 || key >= static_cast<int32_t>(sizeof kPadKeys / sizeof kPadKeys[0])) return 0;
  return inputState.keyDown[kPadKeys[key]] != 0 ? 1 : 0;
}

// Any character counts: 'A' gives 17.
int32_t Number(ScriptVariable*) {
  int32_t c = 0;
  // '7' gives 7 and a space gives -16.
  return takeTypedChar(&c) ? c - '0' : kNoCharacter;
}

int32_t Alphabet(ScriptVariable*) {
  int32_t c = 0;
  // The character is used up even when it is no letter, so a Number call after this one finds
  // nothing.
  if (!takeTypedChar(&c)) return kNoCharacter;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return kNoCharacter;
}

int32_t isMouseOnAdded(ScriptVariable* arguments) {
  MeshObject* const m = addedObjectSlot(arguments[0].intValue);
  if (m == nullptr) return 0;
  Matrix4 view{};
  const Vec3 direction = cameraTarget.minus(cameraEye.x, cameraEye.y, cameraEye.z);
  view.setCameraView(cameraEye.x, cameraEye.y, cameraEye.z, direction.x, direction.y, direction.z, 0.0f,
                     world.tolerances.point);
  renderer.setViewMatrix(&view.m[0][0]);
  m->updateWorldTransform();
  // The box starts inside out, so an object without vertices can never contain the cursor.
  int32_t minX = renderer.displayWidth, minY = renderer.displayHeight, maxX = 0, maxY = 0;
  for (int32_t i = 0; i < m->vertexCount && m->vertices != nullptr; ++i) {
    const Vec3& w = m->vertices[i].worldPosition;
    const Vec3 s = projectToScreen(w.x, w.y, w.z);
    // Bounds are cut to whole pixels: projected x values 100.7 and 200.2 give 100 and 200, so
    // cursor columns 101 to 199 count.
    if (s.x < static_cast<float>(minX)) minX = truncateToInt(s.x);
    if (s.x > static_cast<float>(maxX)) maxX = truncateToInt(s.x);
    if (s.y < static_cast<float>(minY)) minY = truncateToInt(s.y);
    if (s.y > static_cast<float>(maxY)) maxY = truncateToInt(s.y);
  }
  const int32_t x = inputState.mouseX, y = inputState.mouseY;
  // This tests the bounding rectangle, not the outline, and its edges are outside.
  return minX < x && x < maxX && minY < y && y < maxY ? 1 : 0;
}

}  // namespace kro
