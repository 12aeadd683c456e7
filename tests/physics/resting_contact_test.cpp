// Bodies resting on each other and on the ground over long runs with the
// script layer's world settings: boxes keep their separation, a stack stands,
// and a bouncing sphere is never put to rest in mid-air.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using namespace physics_fixture;

// The margin the contact tests add during a sub-step.
constexpr float kContactMargin = 0.01f;

float centreDistance(const Prop& a, const Prop& b) {
  const Vec3 d(a.position.x - b.position.x, a.position.y - b.position.y,
               a.position.z - b.position.z);
  return std::sqrt(static_cast<float>(d.lengthSquared()));
}

// The script creators' world with its ground: the top of an 8 x 1 x 8 box at
// y = 0 (+y is down).
void scriptWorld(FixtureWorld& w, float groundRestitution) {
  useScriptSettings(*w.env);
  ASSERT_NE(addBoxFixedObject(w, Vec3(8, 1, 8), Vec3(0, 0.5f, 0), groundRestitution, 0.3f, 8),
            nullptr);
}

// Keeps every body of the world awake through the next step.
void keepAwake(EnvPhysic& env) {
  for (int32_t i = 0; i < env.propCount; ++i) env.props[i]->restCounter = INT_MAX;
}

// A unit box on the ground and a second one released 0.01 above it, kept
// awake: the answer to their contact leaves the upper box a steady approach
// speed, which once carried it down through the lower one.
TEST(RestingContact, ABoxOnABoxKeepsItsSeparation) {
  for (const uint8_t approximation : {0, 1}) {
    FixtureWorld w;
    scriptWorld(w, 0.2f);
    w.env->setApproximation(approximation);
    Prop& lower = *scriptBox(w, Vec3(1, 1, 1), Vec3(0, -0.5f, 0));
    Prop& upper = *scriptBox(w, Vec3(1, 1, 1), Vec3(0, -1.51f, 0));
    ASSERT_TRUE(w.env->addProp(&lower));
    ASSERT_TRUE(w.env->addProp(&upper));
    for (int s = 0; s < 10000; ++s) {
      keepAwake(*w.env);
      w.step();
      const float d = centreDistance(lower, upper);
      ASSERT_GT(d, 1.0f - kContactMargin) << "approximation " << int(approximation) << " step " << s;
      ASSERT_LT(d, 1.0f + kContactMargin) << "approximation " << int(approximation) << " step " << s;
      ASSERT_NEAR(lower.position.y, -0.5f, kContactMargin) << "step " << s;
    }
    EXPECT_NEAR(upper.position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(upper.position.z, 0.0f, 1e-3f);
  }
}

TEST(RestingContact, AStackOfFiveBoxesStands) {
  FixtureWorld w;
  scriptWorld(w, 0.2f);
  Prop* boxes[5] = {};
  for (int k = 0; k < 5; ++k) {
    boxes[k] = scriptBox(w, Vec3(1, 1, 1), Vec3(0, -0.5f - 1.01f * static_cast<float>(k), 0));
    ASSERT_TRUE(w.env->addProp(boxes[k]));
  }
  for (int s = 0; s < 2000; ++s) {
    keepAwake(*w.env);
    w.step();
    for (int k = 0; k < 5; ++k) {
      const float resting = -0.5f - static_cast<float>(k);
      ASSERT_LT(boxes[k]->position.y - resting, kContactMargin) << "box " << k << " step " << s;
      ASSERT_NEAR(boxes[k]->position.x, 0.0f, kContactMargin) << "box " << k << " step " << s;
      if (k > 0) {
        ASSERT_GT(centreDistance(*boxes[k - 1], *boxes[k]), 1.0f - kContactMargin)
            << "box " << k << " step " << s;
      }
    }
  }
}

// A sphere dropped on the ground: at the top of a rebound its speed is low,
// but nothing holds it up there. With restitution 1 on both sides it bounces
// many times (it falls on the edge between the ground's two top triangles,
// whose contacts lose height, so it may settle on the ground in the end); on
// the script layer's ground (0.2) it comes to rest on it.
TEST(RestingContact, ASphereIsPutToRestOnlyOnTheGround) {
  struct Case {
    float groundRestitution;
    bool mustRestAtTheEnd;
  };
  const Case kCases[] = {{1.0f, false}, {0.2f, true}};
  for (const Case& c : kCases) {
    FixtureWorld w;
    scriptWorld(w, c.groundRestitution);
    Prop& ball = *sphereBody(w, 0.5f, 1.0f, 1.0f, Vec3(0, -4.0f, 0));
    ball.restCounter = 3;
    ball.velocity = Vec3(0, 0.5f, 0);
    ASSERT_TRUE(w.env->addProp(&ball));
    int32_t rebounds = 0;
    float previousVelocity = ball.velocity.y;
    for (int s = 0; s < 1500; ++s) {
      w.step();
      const float gap = -ball.position.y - 0.5f;
      if (ball.isStatic != 0) {
        ASSERT_LT(gap, 2.0f * kContactMargin) << "ground " << c.groundRestitution << " step " << s;
      }
      if (previousVelocity < 0.0f && ball.velocity.y >= 0.0f) ++rebounds;  // a top
      previousVelocity = ball.velocity.y;
    }
    EXPECT_GE(rebounds, 1) << c.groundRestitution;
    if (c.mustRestAtTheEnd) {
      EXPECT_NE(ball.isStatic, 0) << c.groundRestitution;
      EXPECT_NEAR(-ball.position.y - 0.5f, 0.0f, 2.0f * kContactMargin);
    } else {
      EXPECT_GT(rebounds, 5);
    }
  }
}

}  // namespace
}  // namespace kro
