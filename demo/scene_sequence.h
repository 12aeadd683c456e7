// The scene sequence: each row starts a fade, calls one scene function and
// does what follows it; one loop runs the rows, so tests run it over rows of
// their own. The show's rows are in demo/show_sequence.cpp.
//
// A scene function answers false only when, in one of its frames, it found
// the Escape key word set or the message pump answered false (the quit
// message was taken, so no later frame could be pumped); it has then emptied
// what it loaded. It answers true at its end condition or when it found the
// Space key word set. Each frame it pumps and checks the device first; a
// timed scene loops while secondsElapsed is below its end second and, from
// three seconds before, sets the fade speed to -1 so the fade closes.
#pragma once

#include <cstdint>

namespace kro {

// What runDemo does after a true (or unlooked-at) result.
enum class AfterScene : uint8_t {
  kClearSpace,
  kFinishScene,
  // finishScene, then the time share of the three mosaic parts.
  kFinishSceneShareMosaicTime,
  // finishScene, then the narrower field of view of the metaball scene.
  kFinishSceneNarrowView,
  // The Space key word cleared, then the show's field of view again.
  kClearSpaceWidenView,
  // The closing sleep of 8,000 ms.
  kClosingSleep,
};

// No fade is started before the row.
constexpr int8_t kNoFade = -1;

struct SceneRow {
  const char* name;     // the scene, for the per-row lines
  int8_t fadeInWhite;   // startFade's flags, kNoFade for none
  int8_t fadeOutWhite;
  bool (*call)();       // the scene function with its arguments
  uint8_t resultTested; // 0: the result is not looked at
  AfterScene after;
};

// One third of the frame-time units (ms / 17) left until second 76, divided
// by 15: each mosaic part runs until its frame time reaches 15 times this.
// Zero or negative from second 76 on.
extern float mosaicTimeShare;

// Called as each row's scene function returns, before its after-action.
using RowEnded = void (*)(const SceneRow& row);

// Runs the rows in order. A tested false result, or a row after which the
// pump has taken the quit message, skips every later row and its own
// after-action; the answer is then false.
bool runSceneSequence(const SceneRow* rows, int32_t count, RowEnded rowEnded = nullptr);

}  // namespace kro
