// The physics clock of the scenes that own a physics world (the physics and
// the metaball liquid scenes): frame time gathers in an accumulator and the
// world takes fixed steps out of it, so the bodies move at one speed whatever
// the frame rate.
#pragma once

#include <cstdint>

namespace kro {

class EnvPhysic;

// One step of the world per this much accumulated (weighted) frame time.
constexpr float kScenePhysicsStepUnits = 3.0f;
// Seconds of simulation in one step.
constexpr float kScenePhysicsStepLength = 0.035f;

struct ScenePhysicsClock {
  float accumulator;
  // The frame time of the last drawn frame, in frame units. A frame that the
  // lost-device check skips steps with it; 0 until a frame was drawn, so that
  // no unmeasured frame moves the bodies.
  float lastFrameTime;
};

// Adds the last drawn frame's time times factor and takes a step for every
// whole kScenePhysicsStepUnits above it (strictly: exactly 3.0 waits for more);
// the number of steps taken.
int32_t advanceScenePhysics(EnvPhysic& physics, ScenePhysicsClock& clock, float factor);

}  // namespace kro
