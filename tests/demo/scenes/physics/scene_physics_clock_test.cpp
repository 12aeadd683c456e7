// The physics clock of the two scenes that own a physics world: what a frame
// adds and how many fixed steps it takes out, on an empty world.
#include <gtest/gtest.h>

#include "demo/scenes/physics/scene_physics_clock.h"
#include "physics/env_physic.h"

namespace kro {
namespace {

TEST(ScenePhysicsClock, StepsOnlyAboveThreeUnitsAndKeepsTheRest) {
  struct Case {
    float accumulator, frameTime, factor;
    int32_t steps;
    float left;
  };
  const Case kCases[] = {
      {3.0f, 0.0f, 0.7f, 0, 3.0f},    // exactly 3.0 waits
      {2.5f, 1.0f, 0.5f, 0, 3.0f},    // reaching exactly 3.0 waits too
      {3.0f, 1.0f, 0.7f, 1, 0.7f},    // above it: one step
      {0.0f, 10.0f, 0.7f, 2, 1.0f},   // 7.0: two steps
      {0.0f, 12.0f, 0.5f, 1, 3.0f},   // 6.0: one step, 3.0 left for later
      {0.0f, 0.0f, 0.7f, 0, 0.0f},    // no frame drawn yet
  };
  for (const Case& c : kCases) {
    EnvPhysic physics;
    physics.setSubsteps(3);
    ScenePhysicsClock clock{c.accumulator, c.frameTime};
    EXPECT_EQ(advanceScenePhysics(physics, clock, c.factor), c.steps) << c.accumulator << " + " << c.frameTime;
    EXPECT_NEAR(clock.accumulator, c.left, 1e-5f) << c.accumulator << " + " << c.frameTime;
    EXPECT_EQ(clock.lastFrameTime, c.frameTime);
    if (c.steps > 0) {
      EXPECT_EQ(physics.stepLength, kScenePhysicsStepLength);
    }
  }
}

}  // namespace
}  // namespace kro
