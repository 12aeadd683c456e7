// Text labels and animation records: one table of 128 records, each either an
// on-screen text that moves and zooms along key ranges of the playback time,
// or a bones or morph animation record that poses a world object's skeleton
// or morphs an added object along the same time. playTextAnim evaluates one
// record; setWorldBones and setAddedMorph pose and morph directly.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

constexpr int32_t kTextLabels = 128;
constexpr int32_t kLabelSteps = 64;
constexpr int32_t kLabelTextSize = 512;

// flags: set by addText, the animations in use, or the kind of animation record.
constexpr int32_t kLabelText = 1;
constexpr int32_t kLabelMove = 4;
constexpr int32_t kLabelZoom = 8;
constexpr int32_t kLabelMoveSteps = 16;
constexpr int32_t kLabelZoomSteps = 32;
constexpr int32_t kLabelBones = 64;
constexpr int32_t kLabelMorph = 128;

struct TextLabel {
  int32_t state;  // stored only; the scene player sets it
  int32_t flags;
  float x, y;  // drawing position, -1..1 with 0 the centre
  float offsetX, offsetY;  // resting position
  float zoomOffset;  // stored only
  float speed;       // of the position animations
  float zoomSpeed;
  float x1, y1, x2, y2;
  int32_t key1, key2;
  int32_t zoomKey1, zoomKey2;
  float zoom1, zoom2;
  // Multi-step position animation; a key1 of -1 ends the list. Animation
  // records keep their steps' time keys here.
  float stepX1[kLabelSteps], stepY1[kLabelSteps], stepX2[kLabelSteps], stepY2[kLabelSteps];
  int32_t stepKey1[kLabelSteps], stepKey2[kLabelSteps];
  // Multi-step zoom animation. Animation records keep their steps' animation
  // keys in the two key arrays and the direction (+1 or -1, stored only) in zoomStep1.
  int32_t zoomStepKey1[kLabelSteps], zoomStepKey2[kLabelSteps];
  float zoomStep1[kLabelSteps], zoomStep2[kLabelSteps];
  char text[kLabelTextSize];
  float scale;
  float r, g, b;
  int32_t object;  // animation records: the world (bones) or added (morph) object, -1 none
  int32_t stepCount;  // animation records
};

extern TextLabel textLabels[kTextLabels];
// The colour and scale addText gives a label.
extern float labelColour[3];
extern float labelScale;

int32_t setColor(ScriptVariable* arguments);
int32_t setScale(ScriptVariable* arguments);
int32_t addText(ScriptVariable* arguments);
int32_t setTextState(ScriptVariable* arguments);
int32_t setTextPos(ScriptVariable* arguments);
int32_t setTextOffPos(ScriptVariable* arguments);
int32_t setTextOffZoom(ScriptVariable* arguments);
int32_t setAnimSpeed(ScriptVariable* arguments);
int32_t setAnimZoomSpeed(ScriptVariable* arguments);
int32_t setTextAnim(ScriptVariable* arguments);
int32_t setTextZoomAnim(ScriptVariable* arguments);
int32_t setTextAnimMulti(ScriptVariable* arguments);
int32_t setTextZoomAnimMulti(ScriptVariable* arguments);
int32_t resetBonesAnim(ScriptVariable* arguments);
int32_t resetMorphAnim(ScriptVariable* arguments);
int32_t setBonesAnim(ScriptVariable* arguments);
int32_t setMorphAnim(ScriptVariable* arguments);
// playTextAnim and playAnim share this handler.
int32_t playTextAnim(ScriptVariable* arguments);
int32_t setWorldBones(ScriptVariable* arguments);
int32_t setAddedMorph(ScriptVariable* arguments);

}  // namespace kro
