// Unit boxes stacked on the script creators' ground, each off-centre over the
// one below with its centre still over its support, nothing acting but
// gravity: no box slides sideways and none falls.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using namespace physics_fixture;

constexpr int kMostStackedBoxes = 6;
constexpr int kStackSteps = 2000;
// How far a box may move sideways, and how far from its resting height it may be.
constexpr float kStackDriftAllowance = 0.01f;
constexpr float kStackFallAllowance = 0.05f;

struct OffsetStackCase {
  int boxes;
  float offset;  // along x, of each box over the one below
  bool sleep;    // false: every body is kept awake
};

struct OffsetStackRun {
  float drift = 0.0f;  // the largest sideways move of any box
  int fellAt = -1;     // the first step a box left its resting height, -1 for none
};

OffsetStackRun runOffsetStack(const OffsetStackCase& c) {
  FixtureWorld w;
  useScriptSettings(*w.env);
  // The top of an 8 x 1 x 8 box at y = 0 (+y is down).
  EXPECT_NE(addBoxFixedObject(w, Vec3(8, 1, 8), Vec3(0, 0.5f, 0), 0.2f, 0.3f, 8), nullptr);
  Prop* boxes[kMostStackedBoxes] = {};
  for (int k = 0; k < c.boxes; ++k) {
    const float x = c.offset * static_cast<float>(k);
    boxes[k] = scriptBox(w, Vec3(1, 1, 1), Vec3(x, -0.5f - 1.01f * static_cast<float>(k), 0));
    EXPECT_TRUE(w.env->addProp(boxes[k]));
  }
  OffsetStackRun run;
  for (int s = 0; s < kStackSteps && run.fellAt < 0; ++s) {
    if (!c.sleep) {
      for (int32_t i = 0; i < w.env->propCount; ++i) w.env->props[i]->restCounter = INT_MAX;
    }
    w.step();
    for (int k = 0; k < c.boxes; ++k) {
      const Prop& box = *boxes[k];
      const float dx = box.position.x - c.offset * static_cast<float>(k);
      run.drift = std::fmax(run.drift, std::sqrt(dx * dx + box.position.z * box.position.z));
      const float resting = -0.5f - static_cast<float>(k);
      if (std::fabs(box.position.y - resting) > kStackFallAllowance) run.fellAt = s;
    }
  }
  return run;
}

TEST(OffsetStack, BoxesOffCentreStayWhereTheyAre) {
  const OffsetStackCase kCases[] = {
      {2, 0.1f, true},  {2, 0.1f, false},  {2, 0.02f, true}, {2, 0.02f, false},
      {3, 0.1f, true},  {3, 0.1f, false},  {3, 0.02f, true}, {3, 0.02f, false},
      {4, 0.1f, true},  {4, 0.02f, true},
      {6, 0.1f, true},  {6, 0.1f, false},  {6, 0.02f, true}, {6, 0.02f, false},
  };
  for (const OffsetStackCase& c : kCases) {
    const OffsetStackRun run = runOffsetStack(c);
    EXPECT_LT(run.drift, kStackDriftAllowance)
        << c.boxes << " boxes, offset " << c.offset << ", sleep " << c.sleep;
    EXPECT_EQ(run.fellAt, -1) << c.boxes << " boxes, offset " << c.offset << ", sleep " << c.sleep;
  }
}

}  // namespace
}  // namespace kro
