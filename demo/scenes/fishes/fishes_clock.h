// The fishes scene's own clock values, advanced by the last drawn frame's
// time after every frame, drawn or not; and the camera closing in over the
// last three seconds. Used by runFishesScene and its tests.
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kFirstCausticTexture = 10;
constexpr int32_t kCausticFrames = 32;

struct FishesClock {
  float t = 0.0f;      // background scroll and tail swing
  float alpha = 0.0f;  // the bubble streams' turn, radians
  float c = 0.0f;      // caustic frame, 0 to below 32
  float distance = 150.0f;
};

// t, alpha and c move on by dt; c wraps to stay below 32.
void advanceFishesClock(FishesClock& clock, float dt);
// The camera moves in by 1.5 units per frame unit, never closer than 1.0.
void closeInFishesCamera(FishesClock& clock, float dt);
// The texture of the caustic frame: 10 to 41.
int32_t causticTexture(const FishesClock& clock);

}  // namespace kro
