// The accumulator that turns frame time into fixed physics steps.
#include "demo/scenes/physics/scene_physics_clock.h"

#include "physics/env_physic.h"

namespace kro {

int32_t advanceScenePhysics(EnvPhysic& physics, ScenePhysicsClock& clock, float factor) {
  clock.accumulator += clock.lastFrameTime * factor;
  int32_t steps = 0;
  while (clock.accumulator > kScenePhysicsStepUnits) {
    clock.accumulator -= kScenePhysicsStepUnits;
    physics.setStepLength(kScenePhysicsStepLength);
    physics.step();
    ++steps;
  }
  return steps;
}

}  // namespace kro
