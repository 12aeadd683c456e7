/*
 * Keeps a table of label slots that scripts fill by number and play against keyTime. A slot is
 * either a screen text with optional moves and zooms, or an animation record that poses a skeleton
 * or morphs an added mesh; its flags decide which. The label setters store values, and
 * playTextAnim later folds the time into the frame range, applies the steps and draws. addText and
 * the two reset built-ins overwrite the flags, so they must come before the calls that add moves,
 * zooms or steps. setWorldBones and setAddedMorph use no slot and act at once.
 */
#include "script/builtins/text_label_builtins.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/font.h"
#include "render/renderer.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/object_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/builtins/text_param_builtins.h"
#include "script/code_slices.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

TextLabel textLabels[kTextLabels] = {};
// Colour and scale for labels added later: addText copies both into the slot, so changing them
// leaves existing labels as they are.
float labelColour[3] = {1.0f, 1.0f, 1.0f};
float labelScale = 1.0f;

namespace {

// Key arguments: a key number, or the constants KEY_START, KEY_END and KEY_MID.
constexpr int32_t kKeyStart = -100;
constexpr int32_t kKeyEnd = -101;
constexpr int32_t kKeyMid = -102;
// Marks an unused step. With both keys at -1 no time fits the half-open range, so stepFraction
// rejects it.
constexpr int32_t kNoKey = -1;

// Null for a slot number outside the table; the built-ins test for it and then do nothing.
TextLabel* labelAt(int32_t n) { return n >= 0 && n < kTextLabels ? &textLabels[n] : nullptr; }
bool stepInRange(int32_t nb) { return nb >= 0 && nb < kLabelSteps; }

int32_t frameCount() { return scriptHostInts[kHostNbFrames]; }

// The stored key for a key argument; other negative values keep the stored key.
int32_t resolveKey(int32_t argument, int32_t stored) {
  if (argument >= 0) return argument;
  if (argument == kKeyStart) return 0;
  // The constant becomes a number here, so a later change of the frame count does not move keys
  // already stored. With 100 frames KEY_END stores 100 and KEY_MID 50.
  if (argument == kKeyEnd) return frameCount();
  if (argument == kKeyMid) return frameCount() / 2;
  return stored;
}

// The scaled playback time folded into the key range: fractional part plus the
// integer part modulo NBFRAMES. Fewer than one frame folds as a single key.
float foldTime(float t) {
  // At least 1, because the modulo below would otherwise divide by zero.
  const int32_t frames = frameCount() < 1 ? 1 : frameCount();
  const int32_t whole = truncateToInt(t);
  const float fraction = std::isfinite(t) ? t - std::trunc(t) : 0.0f;
  // With 100 frames a time of 250.25 becomes 50 + 0.25 = 50.25. Both parts keep the sign of t, so
  // a negative time stays negative or becomes 0.
  return fraction + static_cast<float>(whole % frames);
}

// f of t within key1 <= t < key2; false outside.
bool stepFraction(int32_t key1, int32_t key2, float t, float* f) {
  // The negated form also rejects a NaN time. Passing it proves key1 < key2, so the division
  // cannot be by zero; keys 10 and 20 at time 15 give 0.5. On false, f is left as it was.
  if (!(static_cast<float>(key1) <= t && t < static_cast<float>(key2))) return false;
  *f = (t - static_cast<float>(key1)) / (static_cast<float>(key2) - static_cast<float>(key1));
  return true;
}

// Does not clamp f: a value outside 0 .. 1 extrapolates beyond a or b.
float mix(float a, float b, float f) { return a + (b - a) * f; }

// Empties the step arrays only; stepCount and the single move and zoom ranges are left to the
// caller.
void clearSteps(TextLabel& l) {
  for (int32_t s = 0; s < kLabelSteps; ++s) {
    l.stepKey1[s] = l.stepKey2[s] = kNoKey;
    l.zoomStepKey1[s] = l.zoomStepKey2[s] = kNoKey;
    l.stepX1[s] = l.stepY1[s] = l.stepX2[s] = l.stepY2[s] = 0.0f;
    l.zoomStep1[s] = l.zoomStep2[s] = 0.0f;
  }
}

// The last object of the table whose name contains the text; -1 when none.
template <typename Record>
int32_t lastObjectNamed(const Record* records, int32_t count, const char* name) {
  // The scan continues after a match so that the last one wins: for "leg", objects named "leg" and
  // "legLeft" at 0 and 1 give 1.
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    const MeshObject* const mesh = records[i].mesh;
    if (mesh != nullptr && std::strstr(mesh->name, name) != nullptr) found = i;
  }
  return found;
}

// Turns the slot into an empty animation record. The object may be -1 when no name matched; the
// record can still take steps, but playing it then changes nothing.
int32_t resetAnimation(ScriptVariable* arguments, int32_t kind, int32_t object) {
  TextLabel* const l = labelAt(arguments[0].intValue);
  if (l == nullptr) return 0;
  l->object = object;
  l->flags = kind;
  l->stepCount = 0;
  clearSteps(*l);
  l->speed = arguments[2].floatValue;
  return 0;
}

// Reuses the label's step arrays: stepKey1 and stepKey2 hold the time range, zoomStepKey1 and
// zoomStepKey2 the animation keys shown at its two ends. Keys are stored as given, without
// resolveKey. Once kLabelSteps steps are stored, further ones are dropped.
int32_t appendAnimationStep(ScriptVariable* arguments, int32_t kind) {
  TextLabel* const l = labelAt(arguments[0].intValue);
  if (l == nullptr) return 0;
  l->flags = kind;
  const int32_t s = l->stepCount;
  if (!stepInRange(s)) return 0;
  l->stepKey1[s] = arguments[1].intValue;
  l->stepKey2[s] = arguments[2].intValue;
  l->zoomStepKey1[s] = arguments[3].intValue;
  l->zoomStepKey2[s] = arguments[4].intValue;
  l->zoomStep1[s] = arguments[5].intValue != 0 ? 1.0f : -1.0f;
  l->stepCount = s + 1;
  return 0;
}

// Skeleton of world object n, or null.
Skeleton* skeletonOf(int32_t n) { return countedWorldObject(n) != nullptr ? world.objects[n].skeleton : nullptr; }

// Splits the key into a whole key and a fraction: 12.25 blends keys 12 and 13 by 0.25. The
// INT32_MAX test keeps k + 1 from overflowing.
void poseSkeleton(Skeleton* skeleton, float key) {
  const int32_t k = truncateToInt(key);
  if (skeleton != nullptr) skeleton->interpolateKeys(k, k < INT32_MAX ? k + 1 : k, key - static_cast<float>(k), world.tolerances.point);
}

// Positions of added object n blended from morph key k to k + 1 by f.
void morphRecordStep(int32_t n, float key, float f) {
  MeshObject* const m = countedAddedObject(n);
  const int32_t k = truncateToInt(key);
  // Key k + 1 is read too, so k must stop one short of the last key: with 5 morph keys it may be 0
  // .. 3.
  if (m == nullptr || k < 0 || k >= m->morphKeyCount - 1 || m->vertices == nullptr) return;
  const MorphKeyVertex* a = m->morphKeys[k];
  const MorphKeyVertex* b = m->morphKeys[k + 1];
  if (a == nullptr || b == nullptr) return;
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    const Vec3& p = a[i].position;
    const Vec3& q = b[i].position;
    m->vertices[i].position = Vec3(p.x * (1.0f - f) + q.x * f, p.y * (1.0f - f) + q.y * f, p.z * (1.0f - f) + q.z * f);
  }
  m->geometryChanged = 1;
  // Must follow the vertex loop, so that what is rebuilt for a lit object starts from the blended
  // positions.
  if (world.lightingEnabled != 0) {
    world.freeObjectEffects(n);
    world.buildAddedObjectDefault(n);
  }
}

// Runs every step of an animation record whose time range holds tp.
void playAnimationRecord(const TextLabel& l, float tp) {
  // A negative start key ends the list, as in a step that clearSteps emptied. Steps whose ranges
  // overlap all run, in order.
  for (int32_t s = 0; s < kLabelSteps && l.stepKey1[s] >= 0; ++s) {
    float f = 0.0f;
    if (!stepFraction(l.stepKey1[s], l.stepKey2[s], tp, &f)) continue;
    // A time range of 0 .. 100 with animation keys 10 .. 20 gives f 0.25 and key 12.5 at time 25.
    // A last key below the first plays backwards.
    const float key = mix(static_cast<float>(l.zoomStepKey1[s]), static_cast<float>(l.zoomStepKey2[s]), f);
    if ((l.flags & kLabelBones) != 0) {
      if (l.object >= 0) poseSkeleton(skeletonOf(l.object), key);
    } else if (l.object >= 0) {
      morphRecordStep(l.object, key, f);
    }
  }
}

// Later assignments win: an active step overrides the single move or zoom, and a later step an
// earlier one. Moves follow tp and zooms tz, so each has its own speed. Outside the ranges the
// values stay as they came in.
void animateLabel(TextLabel& l, float tp, float tz) {
  float f = 0.0f;
  if ((l.flags & kLabelMove) != 0 && stepFraction(l.key1, l.key2, tp, &f)) {
    l.x = mix(l.x1, l.x2, f);
    l.y = mix(l.y1, l.y2, f);
  }
  if ((l.flags & kLabelMoveSteps) != 0) {
    for (int32_t s = 0; s < kLabelSteps; ++s) {
      if (!stepFraction(l.stepKey1[s], l.stepKey2[s], tp, &f)) continue;
      l.x = mix(l.stepX1[s], l.stepX2[s], f);
      l.y = mix(l.stepY1[s], l.stepY2[s], f);
    }
  }
  if ((l.flags & kLabelZoom) != 0 && stepFraction(l.zoomKey1, l.zoomKey2, tz, &f)) l.scale = mix(l.zoom1, l.zoom2, f);
  if ((l.flags & kLabelZoomSteps) != 0) {
    for (int32_t s = 0; s < kLabelSteps; ++s) {
      if (stepFraction(l.zoomStepKey1[s], l.zoomStepKey2[s], tz, &f)) l.scale = mix(l.zoomStep1[s], l.zoomStep2[s], f);
    }
  }
}

void drawLabel(const TextLabel& l) {
  const float halfWidth = static_cast<float>(renderer.targetWidth()) / 2.0f;
  const float halfHeight = static_cast<float>(renderer.targetHeight()) / 2.0f;
  const float lineHeight = static_cast<float>(textFont.lineHeight);
  // The label is centred on its position; a zoomed label rises by half its growth.
  const int32_t x = truncateToInt(halfWidth * (l.x + 1.0f));
  // At scale 1 the growth term is 0. With a target height of 600, line height 20, scale 3 and y 0,
  // the growth is 40 pixels and the result is 280 instead of 300.
  const int32_t y = truncateToInt(halfHeight * (l.y + 1.0f - ((l.scale - 1.0f) * lineHeight / halfHeight) * 0.5f));
  drawScreenText(TextAlign::kCentred, x, y, l.text, l.scale, l.r, l.g, l.b);
}

}  // namespace

int32_t setColor(ScriptVariable* arguments) {
  for (int c = 0; c < 3; ++c) labelColour[c] = arguments[c].floatValue;
  return 0;
}

int32_t setScale(ScriptVariable* arguments) {
  labelScale = arguments[0].floatValue;
  return 0;
}

int32_t addText(ScriptVariable* arguments) {
  TextLabel* const l = labelAt(arguments[0].intValue);
  if (l == nullptr) return 0;
  // A text longer than the array is cut and still terminated.
  std::snprintf(l->text, sizeof l->text, "%s", arguments[1].text);
  l->r = labelColour[0];
  l->g = labelColour[1];
  l->b = labelColour[2];
  l->scale = labelScale;
  l->speed = 1.0f;
  // Drops earlier move, zoom and animation flags. Position, offsets, zoom speed and the single
  // ranges keep what the slot held before.
  l->flags = kLabelText;
  clearSteps(*l);
  return 0;
}

int32_t setTextState(ScriptVariable* arguments) {
  if (TextLabel* l = labelAt(arguments[0].intValue)) l->state = arguments[1].intValue;
  return 0;
}

int32_t setTextPos(ScriptVariable* arguments) {
  if (TextLabel* l = labelAt(arguments[0].intValue)) {
    l->x = arguments[1].floatValue;
    l->y = arguments[2].floatValue;
  }
  return 0;
}

int32_t setTextOffPos(ScriptVariable* arguments) {
  if (TextLabel* l = labelAt(arguments[0].intValue)) {
    l->offsetX = arguments[1].floatValue;
    l->offsetY = arguments[2].floatValue;
  }
  return 0;
}

int32_t setTextOffZoom(ScriptVariable* arguments) {
  if (TextLabel* l = labelAt(arguments[0].intValue)) l->zoomOffset = arguments[1].floatValue;
  return 0;
}

// The speed multiplies keyTime before folding: with 100 frames and speed 2, key 60 plays as time
// 20.
int32_t setAnimSpeed(ScriptVariable* arguments) {
  if (TextLabel* l = labelAt(arguments[0].intValue)) l->speed = arguments[1].floatValue;
  return 0;
}

int32_t setAnimZoomSpeed(ScriptVariable* arguments) {
  if (TextLabel* l = labelAt(arguments[0].intValue)) l->zoomSpeed = arguments[1].floatValue;
  return 0;
}

// Adds its flag to the others, so a move can be combined with a zoom. KEY_START to KEY_END covers
// the whole loop, since the folded time stays below the frame count.
int32_t setTextAnim(ScriptVariable* a) {
  TextLabel* const l = labelAt(a[0].intValue);
  if (l == nullptr) return 0;
  l->key1 = resolveKey(a[1].intValue, l->key1);
  l->key2 = resolveKey(a[2].intValue, l->key2);
  l->x1 = a[3].floatValue;
  l->y1 = a[4].floatValue;
  l->x2 = a[5].floatValue;
  l->y2 = a[6].floatValue;
  l->flags |= kLabelMove;
  return 0;
}

int32_t setTextZoomAnim(ScriptVariable* a) {
  TextLabel* const l = labelAt(a[0].intValue);
  if (l == nullptr) return 0;
  l->zoomKey1 = resolveKey(a[1].intValue, l->zoomKey1);
  l->zoomKey2 = resolveKey(a[2].intValue, l->zoomKey2);
  l->zoom1 = a[3].floatValue;
  l->zoom2 = a[4].floatValue;
  l->flags |= kLabelZoom;
  return 0;
}

// The script picks the step index, so steps may be set in any order and with gaps; stepCount plays
// no part. Unset steps keep their -1 keys and are skipped.
int32_t setTextAnimMulti(ScriptVariable* a) {
  TextLabel* const l = labelAt(a[0].intValue);
  const int32_t s = a[1].intValue;
  if (l == nullptr || !stepInRange(s)) return 0;
  l->stepKey1[s] = resolveKey(a[2].intValue, l->stepKey1[s]);
  l->stepKey2[s] = resolveKey(a[3].intValue, l->stepKey2[s]);
  l->stepX1[s] = a[4].floatValue;
  l->stepY1[s] = a[5].floatValue;
  l->stepX2[s] = a[6].floatValue;
  l->stepY2[s] = a[7].floatValue;
  l->flags |= kLabelMoveSteps;
  return 0;
}

// Writes the same key arrays that an animation record uses for its animation keys, so one slot
// cannot serve both purposes.
int32_t setTextZoomAnimMulti(ScriptVariable* a) {
  TextLabel* const l = labelAt(a[0].intValue);
  const int32_t s = a[1].intValue;
  if (l == nullptr || !stepInRange(s)) return 0;
  l->zoomStepKey1[s] = resolveKey(a[2].intValue, l->zoomStepKey1[s]);
  l->zoomStepKey2[s] = resolveKey(a[3].intValue, l->zoomStepKey2[s]);
  l->zoomStep1[s] = a[4].floatValue;
  l->zoomStep2[s] = a[5].floatValue;
  l->flags |= kLabelZoomSteps;
  return 0;
}

// The name is looked up once and only the index is kept, so a later change of the object table is
// not followed. Bones search the world objects, morphs the added ones.
int32_t resetBonesAnim(ScriptVariable* arguments) {
  return resetAnimation(arguments, kLabelBones, lastObjectNamed(world.objects, world.objectCount, arguments[1].text));
}

int32_t resetMorphAnim(ScriptVariable* arguments) {
  return resetAnimation(arguments, kLabelMorph,
                        lastObjectNamed(world.addedObjects, world.addedCount, arguments[1].text));
}

int32_t setBonesAnim(ScriptVariable* arguments) { return appendAnimationStep(arguments, kLabelBones); }
int32_t setMorphAnim(ScriptVariable* arguments) { return appendAnimationStep(arguments, kLabelMorph); }

int32_t playTextAnim(ScriptVariable* arguments) {
  TextLabel* const l = labelAt(arguments[0].intValue);
  if (l == nullptr) return 0;
  const float tp = foldTime(l->speed * keyTime);
  const float tz = foldTime(l->zoomSpeed * keyTime);
  // An animation record draws no text and ignores the second argument.
  if ((l->flags & (kLabelBones | kLabelMorph)) != 0) {
    playAnimationRecord(*l, tp);
    return 0;
  }
  // Every play starts again from the offset, so a label outside its move ranges, or played with a
  // second argument of 0, is drawn there.
  l->x = l->offsetX;
  l->y = l->offsetY;
  if (arguments[1].intValue != 0) animateLabel(*l, tp, tz);
  drawLabel(*l);
  return 0;
}

int32_t setWorldBones(ScriptVariable* arguments) {
  if (Skeleton* s = skeletonOf(arguments[0].intValue)) {
    s->interpolateKeys(arguments[1].intValue, arguments[2].intValue, arguments[3].floatValue, world.tolerances.point);
  }
  return 0;
}

// Blends any two morph keys of an added object, which need not be neighbours, and writes the
// result to its vertex buffer directly. t comes unclamped from the script.
int32_t setAddedMorph(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  MeshObject* const m = countedAddedObject(n);
  const int32_t key1 = arguments[1].intValue, key2 = arguments[2].intValue;
  const float t = arguments[3].floatValue;
  if (m == nullptr || m->vertices == nullptr || key1 < 0 || key2 < 0 || key1 >= m->morphKeyCount ||
      key2 >= m->morphKeyCount || m->morphKeys[key1] == nullptr || m->morphKeys[key2] == nullptr) {
    return 0;
  }
  const MorphKeyVertex* a = m->morphKeys[key1];
  const MorphKeyVertex* b = m->morphKeys[key2];
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    MeshVertex& v = m->vertices[i];
    v.position = Vec3(mix(a[i].position.x, b[i].position.x, t), mix(a[i].position.y, b[i].position.y, t),
                      mix(a[i].position.z, b[i].position.z, t));
    v.normal = Vec3(mix(a[i].normal.x, b[i].normal.x, t), mix(a[i].normal.y, b[i].normal.y, t),
                    mix(a[i].normal.z, b[i].normal.z, t));
    // A blend of two unit normals is shorter than 1: halfway between perpendicular ones it is
    // about 0.71.
    v.normal.normalize();
  }
  const bool lighting = world.lightingEnabled != 0;
  // The lighting switch selects the buffer to update; normals are written only to the lit one.
  VertexBufferContainer* const c = lighting ? world.addedObjects[n].mainBuffer : world.addedObjects[n].unlitBuffer;
  if (c == nullptr) return 0;  // the mesh changes; there is no buffer to write
  c->lockVertices();
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    const MeshVertex& v = m->vertices[i];
    c->setPosition(i, v.position.x, v.position.y, v.position.z);
    if (lighting) c->setNormal(i, v.normal.x, v.normal.y, v.normal.z);
  }
  c->unlockVertices();
  return 0;
}

}  // namespace kro
