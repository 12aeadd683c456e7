// The fishes scene's clock values.
#include "demo/scenes/fishes/fishes_clock.h"

#include <cmath>

namespace kro {

// Moves the scene's time values on by the caller's frame time. Wrapping in a loop keeps c below 32
// even after a long frame: 100 units from 0 leave 1.33.
void advanceFishesClock(FishesClock& clock, float dt) {
  clock.alpha += dt * 0.01f;
  clock.t += dt * 0.00005f;
  clock.c += dt * 0.33333334f;
  while (clock.c >= static_cast<float>(kCausticFrames)) clock.c -= static_cast<float>(kCausticFrames);
}

void closeInFishesCamera(FishesClock& clock, float dt) {
  clock.distance = std::fmax(1.0f, clock.distance - 1.5f * dt);
}

int32_t causticTexture(const FishesClock& clock) { return kFirstCausticTexture + static_cast<int32_t>(clock.c); }

}  // namespace kro
