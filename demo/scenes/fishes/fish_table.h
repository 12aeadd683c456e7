// The school of the fishes scene: a static table of fish records that starts
// with one fish, each fish swimming, turning for a while and splitting into
// two once its split timer runs out, and the culling test of one fish.
// Used by runFishesScene (demo/scenes/fishes/fishes_scene.cpp) and its tests.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

struct Fish {
  Vec3 position;
  Vec3 velocity;
  float turnTimer;  // frame-time units left to turn
  float turnRate;   // x 0.01 degrees about y per update while turning
  float splitTimer;
  int32_t generation;
};

// The table holds 8,192 records; the scene lets the school grow to 4,096.
constexpr int32_t kFishTableSize = 8192;
constexpr int32_t kFishLimit = 4096;
// A fish of this generation no longer splits.
constexpr int32_t kLastFishGeneration = 32;

// The school is the scene's one static table, as the show keeps it: the
// scene resets it before its first frame.
extern Fish fishTable[kFishTableSize];
extern int32_t fishCount;

// Every record := at the origin, velocity (6, 0, 0), turn timer 100, turn
// rate 360, split timer 0, generation 0. The count is left alone.
void resetFishTable();

// One update of the fishes present at the call (at most limit, and never past
// the table): each swims dt x 0.25 of its velocity, splits once its timer
// passes 100 while the count is below limit and its generation below 32 (the
// new fish, turned by rand() mod 90 degrees, is updated from the next call
// on), and while turning turns by a fixed angle per call whatever dt is.
void updateFishes(int32_t limit, float dt);

// False when the fish at point lies behind the eye or its 0.8-unit extent
// on screen lies wholly outside the view, by the Renderer's current view and
// projection.
bool isFishVisible(const Vec3& point);

}  // namespace kro
