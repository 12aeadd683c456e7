// Whole steps: the sub-step count, forces over a step, the broad phase, rest and
// wake-up, bodies against planes and each other, and the older variants.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using namespace physics_fixture;

// The script layer's settings with the rest rule given and no gravity unless asked.
EnvPhysic& settle(FixtureWorld& w, uint32_t restFrames, float gravity = 0.0f) {
  useScriptSettings(*w.env);
  w.env->setRestFrames(restFrames);
  w.env->setGravity(gravity);
  return *w.env;
}

TEST(Step, SubstepsGrowWhileABodyOutrunsItsSize) {
  struct Case {
    uint32_t stepMode;
    uint32_t stepVariant;
    uint8_t adaptive;
    uint32_t substeps;
    bool body;
    int32_t expected;
  };
  const Case kCases[] = {
      {1, 0, 1, 3, true, 49},    // 3, 5, ... up to 16 x 3, by two
      {1, 0, 1, 10, true, 160},  // ... up to 16 x 10
      {1, 0, 1, 3, false, 3},    // no bodies
      {1, 0, 0, 3, true, 3},     // growth off
      {0, 0, 0, 3, true, 96},    // the older variants double up to 32 x 3 whatever the switch says
      {1, 1, 0, 10, true, 320},
  };
  for (const Case& c : kCases) {
    FixtureWorld w;
    EnvPhysic* env = &settle(w, 0);
    env->stepMode = c.stepMode;
    env->stepVariant = static_cast<uint8_t>(c.stepVariant);
    env->adaptiveSubsteps = c.adaptive;
    env->substeps = c.substeps;
    Prop& ball = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(0, 0, 0));
    ball.velocity = Vec3(1e5f, 0, 0);
    if (c.body) {
      ASSERT_TRUE(env->addProp(&ball));
    }
    env->step();
    EXPECT_EQ(env->lastStep.substeps, c.expected) << c.stepMode << " " << c.substeps;
  }
}

TEST(Step, GravityActsFromTheSecondSubstepAndAnAppliedForceOnce) {
  FixtureWorld w;
  EnvPhysic* env = &settle(w, 3, 100.0f);
  env->adaptiveSubsteps = 0;
  env->substeps = 5;
  env->stepLength = 0.05f;  // dt = 0.01
  Prop& ball = *sphereBody(w, 0.5f, 2.0f, 0.0f, Vec3(0, 0, 0));
  ball.restCounter = 3;
  ball.appliedForce = Vec3(10, 0, 0);
  ball.appliedForcePoint = ball.position;
  ASSERT_TRUE(env->addProp(&ball));
  env->step();
  EXPECT_NEAR(ball.velocity.x, 5.0f, 1e-4f);  // F / m, once
  EXPECT_NEAR(ball.velocity.y, 4.0f, 1e-4f);  // g dt in sub-steps 2 to 5
  EXPECT_EQ(ball.appliedForce.x, 0.0f);
  env->step();
  EXPECT_NEAR(ball.velocity.x, 5.0f, 1e-4f);

  // A sleeper's force is dropped without effect.
  Prop& sleeper = *sphereBody(w, 0.5f, 2.0f, 0.0f, Vec3(10, 0, 0));
  sleeper.isStatic = 1;
  sleeper.appliedForce = Vec3(10, 0, 0);
  ASSERT_TRUE(env->addProp(&sleeper));
  env->step();
  EXPECT_EQ(sleeper.velocity.x, 0.0f);
  EXPECT_EQ(sleeper.isStatic, 1);
  EXPECT_EQ(sleeper.appliedForce.x, 0.0f);
}

TEST(Step, AFixedPredictionPairsWithEveryLaterBody) {
  FixtureWorld w;
  EnvPhysic* env = &settle(w, 0);
  Prop* bodies[3] = {};
  for (int i = 0; i < 3; ++i) {
    bodies[i] = sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(100.0f * i, 0, 0));
    ASSERT_TRUE(env->addProp(bodies[i]));
  }
  bodies[1]->fixedPrediction = 1;
  w.step();
  EXPECT_EQ(env->pairCandidates[1 * 64 + 2], 1);
  EXPECT_EQ(env->pairCandidates[2 * 64 + 1], 1);
  EXPECT_EQ(env->pairCandidates[0 * 64 + 1], 0);  // a lower body counts by distance only
  EXPECT_EQ(env->pairCandidates[0 * 64 + 2], 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(env->pairCandidates[i * 65], 1);
}

TEST(Step, AnEmptyWorldStillEmptiesItsEvents) {
  FixtureWorld w;
  EnvPhysic* env = &settle(w, 3, 9.81f);
  env->recordCollisionEvent().kind = 1;
  w.step();
  EXPECT_EQ(env->events.count, 0);
  EXPECT_EQ(env->lastStep.substeps, 10);
}

// Two equal spheres meeting head on without gravity keep e squared of their
// kinetic energy.
TEST(Step, HeadOnSpheresKeepTheSquareOfTheRestitution) {
  for (const float e : {1.0f, 0.5f, 0.0f}) {
    FixtureWorld w;
    EnvPhysic* env = &settle(w, 0);
    Prop& left = *sphereBody(w, 0.5f, 1.0f, e, Vec3(-1, 0, 0));
    Prop& right = *sphereBody(w, 0.5f, 1.0f, e, Vec3(1, 0, 0));
    left.velocity = Vec3(2, 0, 0);
    right.velocity = Vec3(-2, 0, 0);
    ASSERT_TRUE(env->addProp(&left));
    ASSERT_TRUE(env->addProp(&right));
    const float start = 0.5f * 4.0f * 2.0f;
    for (int s = 0; s < 60; ++s) w.step();
    const float end = 0.5f * static_cast<float>(left.velocity.lengthSquared()) +
                      0.5f * static_cast<float>(right.velocity.lengthSquared());
    EXPECT_NEAR(end, e * e * start, 0.01f * start) << "e " << e;
    EXPECT_LE(left.position.x, right.position.x);
  }
}

// The older variants once cleared only the first eight rows of pairSeparated,
// so bodies 8 and 9, once found apart, passed through each other for good.
TEST(OlderStep, BodiesFoundApartCollideLater) {
  for (const uint8_t variant : {0, 1}) {
    FixtureWorld w;
    EnvPhysic* env = &settle(w, 0);
    env->stepMode = variant == 0 ? kStepModeOlder : kStepModeDefault;
    env->stepVariant = variant;
    env->substeps = 3;
    for (int i = 0; i < 8; ++i)
      ASSERT_TRUE(env->addProp(sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(10.0f * i, 50, 0))));
    Prop& eighth = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(-1.05f, 0, 0));
    Prop& ninth = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(1.05f, 0, 0));
    eighth.velocity = Vec3(1, 0, 0);
    ninth.velocity = Vec3(-1, 0, 0);
    ASSERT_TRUE(env->addProp(&eighth));
    ASSERT_TRUE(env->addProp(&ninth));
    for (int s = 0; s < 100; ++s) w.step();
    EXPECT_LT(eighth.position.x, ninth.position.x) << "variant " << int(variant);
    EXPECT_LT(eighth.velocity.x, 0.5f) << "variant " << int(variant);
  }
}

TEST(OlderStep, CandidateMarksOfLaterRowsOutliveTheStep) {
  FixtureWorld w;
  EnvPhysic* env = &settle(w, 0);
  env->stepMode = kStepModeOlder;
  env->substeps = 3;
  Prop* bodies[9] = {};
  for (int i = 0; i < 9; ++i) {
    bodies[i] = sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(10.0f * i, 0, 0));
    ASSERT_TRUE(env->addProp(bodies[i]));
  }
  bodies[8]->position = Vec3(70.5f, 0, 0);  // beside body 7
  w.step();
  ASSERT_EQ(env->pairCandidates[8 * 64 + 7], 1);
  bodies[8]->position = Vec3(200, 0, 0);
  w.step();
  EXPECT_EQ(env->pairCandidates[8 * 64 + 7], 1);  // row 8 keeps its mark
  EXPECT_EQ(env->pairCandidates[7 * 64 + 8], 0);  // row 7 is cleared
}

TEST(Wake, AFastNeighbourWakesTheSleeperItHits) {
  FixtureWorld w;
  settle(w, 3);
  Prop& sleeper = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(0, 0, 0));
  Prop& runner = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(-1.2f, 0, 0));
  sleeper.isStatic = 1;
  runner.velocity = Vec3(3, 0, 0);
  runner.restCounter = 3;
  ASSERT_TRUE(w.env->addProp(&sleeper));
  ASSERT_TRUE(w.env->addProp(&runner));
  for (int s = 0; s < 3 && sleeper.isStatic != 0; ++s) w.step();
  EXPECT_EQ(sleeper.isStatic, 0);
  EXPECT_GT(sleeper.restCounter, 0);  // restarted by the wake-up
}

TEST(Wake, ASleeperWakesWhenItsParentBelowIsAwake) {
  FixtureWorld w;
  settle(w, 3);
  Prop& top = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(0, -1.001f, 0));  // +y is down
  Prop& base = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(0, 0, 0));
  top.isStatic = 1;
  base.restCounter = 3;
  base.velocity = Vec3(0.5f, 0, 0);
  ASSERT_TRUE(w.env->addProp(&base));
  ASSERT_TRUE(w.env->addProp(&top));
  top.restingParent = &base;
  w.step();
  EXPECT_EQ(top.isStatic, 0);
}

// A sphere set up at rest just above a plane sleeps at once and is pushed out
// by an eighth of its gap per sub-step until the margin no longer reaches it.
TEST(Step, ARestingSphereSettlesJustOutsideThePlaneMargin) {
  FixtureWorld w;
  EnvPhysic& env = settle(w, 3, 9.81f);
  ASSERT_TRUE(env.addPlane(0, -1, 0, 0, 0.2f, 0.3f));  // y = 0, its solid side below (+y)
  Prop& ball = *sphereBody(w, 0.5f, 1.0f, 0.25f, Vec3(0, -0.505f, 0));
  ASSERT_TRUE(env.addProp(&ball));
  w.step();
  EXPECT_EQ(ball.isStatic, 1);
  for (int s = 0; s < 300; ++s) {
    w.step();
    const float gap = -ball.position.y - 0.5f;
    ASSERT_GE(gap, 0.01f) << "step " << s;
    ASSERT_LT(gap, 0.01125f) << "step " << s;
    ASSERT_EQ(ball.isStatic, 1);
  }
}

// A fixed object moved between steps is swept linearly: sub-step k sees the
// blend k / n of its two poses, so a step ends one sub-step short of the new one.
TEST(Step, FixedObjectsSweepBetweenTheirPoses) {
  FixtureWorld w;
  EnvPhysic& env = settle(w, 3);
  env.disableAdaptiveSubsteps();
  FixedObject* ground = addBoxFixedObject(w, Vec3(4, 1, 4), Vec3(0, 0.5f, 0), 0.2f, 0.3f, 8);
  ASSERT_NE(ground, nullptr);
  ground->mesh->POS = Vec3(1, 0.5f, 0);
  ground->mesh->ROT = Vec3(0, 90, 0);
  w.step();
  EXPECT_FLOAT_EQ(ground->mesh->POS.x, 0.9f);
  EXPECT_FLOAT_EQ(ground->mesh->ROT.y, 81.0f);
  EXPECT_EQ(ground->lastPosition.x, 1.0f);
  // The owner gives the pose again before each step; the mesh was left at the blend.
  ground->mesh->POS = Vec3(1, 0.5f, 0);
  w.step();
  EXPECT_FLOAT_EQ(ground->mesh->POS.x, 1.0f);
}

// A unit box the script layer drops onto its ground comes to rest on it and
// stays there: the contacts hold it, whatever is left of its speed.
TEST(Step, ABoxDroppedOnTheGroundComesToRest) {
  FixtureWorld w;
  EnvPhysic& env = settle(w, 3, 9.81f);
  ASSERT_NE(addBoxFixedObject(w, Vec3(8, 1, 8), Vec3(0, 0.5f, 0), 0.2f, 0.3f, 8), nullptr);
  Prop& box = *scriptBox(w, Vec3(1, 1, 1), Vec3(0.3f, -1.5f, -0.2f));
  propDynamic(box);
  ASSERT_TRUE(env.addProp(&box));
  for (int s = 0; s < 300; ++s) {
    w.step();
    if (s >= 100) {
      ASSERT_NEAR(box.position.y, -0.5f, 0.02f) << "step " << s;
    }
  }
  EXPECT_NEAR(box.position.x, 0.3f, 0.01f);
  EXPECT_NEAR(box.position.z, -0.2f, 0.01f);
}

}  // namespace
}  // namespace kro
