// Link chains: numbering, the constraint system's size, the solve keeping the
// joints together, and the refusals and guards of chains the script layer can
// make (table full, too many bodies, links appended later, a zero arm, pins
// that repeat or contradict one another, a body linked to itself).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/math/matrix_n.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using namespace physics_fixture;

float distance(const Vec3& a, const Vec3& b) {
  const Vec3 d(a.x - b.x, a.y - b.y, a.z - b.z);
  return static_cast<float>(d.length());
}

// World position of an anchor of body p.
Vec3 anchorPoint(const Prop& p, const Vec3& anchor) {
  Matrix4 r{};
  p.rotationMatrix(r);
  const Vec3 arm = transformPoint(anchor, r);
  return Vec3(p.position.x + arm.x, p.position.y + arm.y, p.position.z + arm.z);
}

bool chainFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A world with the script layer's settings but the rest rule of restFrames 0.
void useLinkSettings(EnvPhysic& env) {
  useScriptSettings(env);
  env.setRestFrames(0);
}

TEST(LinkChain, OnePointLinkNumbersTheBodyAndItsDummy) {
  FixtureWorld w;
  EnvPhysic* env = w.env.get();
  Prop& ball = *sphereBody(w, 0.1f, 1.0f, 0.0f, Vec3(1, 0, 0));
  PropLink* head = env->addPointLinkChain(0, 0, 0, &ball, -1, 0, 0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(ball.linked, 1);
  EXPECT_EQ(head->propB->dummy, 1);
  MatrixN* j = head->buildConstraintMatrix(1);
  EXPECT_EQ(head->chainBodies, 2);
  EXPECT_EQ(head->solverRows + 6 * head->chainBodies, 16);
  EXPECT_EQ(j->rows, 4);
  EXPECT_EQ(j->cols, 12);
  for (int32_t c = 6; c < 12; ++c)
    for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(j->data[r * 12 + c], 0.0f);  // the dummy's columns
  delete j;
}

TEST(LinkChain, NumbersEachBodyOnceAndEveryDummyAnew) {
  auto env = std::make_unique<EnvPhysic>();
  Prop a;
  Prop b;
  Prop c;
  PropLink* head = env->addLinkChain(&a, &b, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(head->appendLink(&c, &a, 0, 0, 0, 0, 0, 0), nullptr);
  ASSERT_NE(head->appendPointLink(0, 0, 0, &b, 0, 0, 0), nullptr);
  ASSERT_NE(head->appendPointLink(0, 0, 0, &b, 0, 0, 0), nullptr);
  EXPECT_EQ(head->numberChain(), 5);  // a, b, c and two dummies
  EXPECT_EQ(a.chainNumber, 0);
  EXPECT_EQ(b.chainNumber, 1);
  EXPECT_EQ(c.chainNumber, 2);
  EXPECT_EQ(env->chainCount, 1);
}

TEST(LinkChain, RefusesThe129thChainAndA33rdBody) {
  auto env = std::make_unique<EnvPhysic>();
  Prop bodies[34];
  for (int i = 0; i < kMaxChains; ++i)
    ASSERT_NE(env->addLinkChain(&bodies[0], &bodies[1], 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(env->addLinkChain(&bodies[2], &bodies[3], 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(env->addPointLinkChain(0, 0, 0, &bodies[2], 0, 0, 0), nullptr);
  EXPECT_EQ(bodies[2].linked, 0);
  EXPECT_EQ(env->chainCount, kMaxChains);
  env->clear();

  PropLink* head = env->addLinkChain(&bodies[0], &bodies[1], 0, 0, 0, 0, 0, 0);
  for (int i = 1; i < 31; ++i)
    ASSERT_NE(head->appendLink(&bodies[i], &bodies[i + 1], 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(head->numberChain(), 32);
  EXPECT_EQ(head->appendLink(&bodies[31], &bodies[32], 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(head->appendPointLink(0, 0, 0, &bodies[5], 0, 0, 0), nullptr);  // its dummy is the 33rd
  EXPECT_EQ(bodies[32].linked, 0);
  EXPECT_NE(head->appendLink(&bodies[3], &bodies[7], 0, 0, 0, 0, 0, 0), nullptr);  // no new body
  EXPECT_EQ(head->numberChain(), 32);
}

TEST(LinkChain, PendulumKeepsItsLengthAndEnergy) {
  FixtureWorld w;
  EnvPhysic* env = w.env.get();
  useLinkSettings(*env);
  Prop& ball = *sphereBody(w, 0.1f, 1.0f, 0.0f, Vec3(1, 0, 0));
  ASSERT_TRUE(env->addProp(&ball));
  ASSERT_NE(env->addPointLinkChain(0, 0, 0, &ball, -1, 0, 0), nullptr);
  const float g = env->gravity;
  const float start = 0.0f;  // at rest, level with the point: E = 0 with +y down
  float worstLength = 0.0f;
  float worstEnergy = -1e9f;
  float highestFarSide = 1e9f;
  for (int s = 0; s < 1000; ++s) {
    w.step();
    ASSERT_TRUE(chainFinite(ball.position) && chainFinite(ball.velocity));
    const float length = distance(ball.position, Vec3(0, 0, 0));
    worstLength = std::fmax(worstLength, std::fabs(length - 1.0f));
    const Vec3 w = ball.angularVelocity;
    const float spin = 0.4f * ball.mass * 0.01f * static_cast<float>(w.lengthSquared());
    const float energy = 0.5f * ball.mass * static_cast<float>(ball.velocity.lengthSquared()) +
                         0.5f * spin - ball.mass * g * ball.position.y;
    worstEnergy = std::fmax(worstEnergy, energy);
    if (ball.position.x < -0.5f) highestFarSide = std::fmin(highestFarSide, ball.position.y);
  }
  EXPECT_LE(worstLength, 1e-3f);
  EXPECT_LE(worstEnergy - start, 0.01f * ball.mass * g * 1.0f);
  EXPECT_LE(highestFarSide, 0.2f);
}

TEST(LinkChain, TwoLinkChainKeepsBothLengths) {
  FixtureWorld w;
  EnvPhysic* env = w.env.get();
  useLinkSettings(*env);
  Prop& upper = *sphereBody(w, 0.1f, 1.0f, 0.0f, Vec3(1, 0, 0));
  Prop& lower = *sphereBody(w, 0.1f, 1.0f, 0.0f, Vec3(2, 0, 0));
  ASSERT_TRUE(env->addProp(&upper));
  ASSERT_TRUE(env->addProp(&lower));
  PropLink* head = env->addPointLinkChain(0, 0, 0, &upper, -1, 0, 0);
  ASSERT_NE(head->appendLink(&upper, &lower, 0.5f, 0, 0, -0.5f, 0, 0), nullptr);
  float worst = 0.0f;
  for (int s = 0; s < 1000; ++s) {
    w.step();
    worst = std::fmax(worst, distance(anchorPoint(upper, Vec3(-1, 0, 0)), Vec3(0, 0, 0)));
    worst = std::fmax(worst, distance(anchorPoint(upper, Vec3(0.5f, 0, 0)),
                                      anchorPoint(lower, Vec3(-0.5f, 0, 0))));
  }
  EXPECT_LE(worst, 1e-3f);
}

TEST(LinkChain, LinksAppendedAfterASolveGetRowsOfTheirOwn) {
  FixtureWorld w;
  EnvPhysic* env = w.env.get();
  useLinkSettings(*env);
  Prop& upper = *sphereBody(w, 0.1f, 1.0f, 0.0f, Vec3(1, 0, 0));
  Prop& lower = *sphereBody(w, 0.1f, 1.0f, 0.0f, Vec3(2, 0, 0));
  ASSERT_TRUE(env->addProp(&upper));
  ASSERT_TRUE(env->addProp(&lower));
  PropLink* head = env->addPointLinkChain(0, 0, 0, &upper, -1, 0, 0);
  w.step();  // sizes the row arrays for one link
  ASSERT_NE(head->appendLink(&upper, &lower, 0.5f, 0, 0, -0.5f, 0, 0), nullptr);
  ASSERT_NE(head->appendPointLink(3, 0, 0, &lower, 1, 0, 0), nullptr);
  for (int s = 0; s < 20; ++s) w.step();
  EXPECT_EQ(head->chainLinks, 3);
  EXPECT_EQ(head->solverRowStarts[2], 8);
  EXPECT_LE(distance(anchorPoint(lower, Vec3(1, 0, 0)), Vec3(3, 0, 0)), 1e-3f);
}

TEST(LinkChain, AnArmOfZeroLengthHoldsTheBodyAndKeepsItsSpin) {
  FixtureWorld w;
  EnvPhysic* env = w.env.get();
  useLinkSettings(*env);
  Prop& ball = *sphereBody(w, 0.5f, 1.0f, 0.0f, Vec3(0, 0, 0));
  ball.angularVelocity = Vec3(0, 0, 5);
  ball.velocity = Vec3(1, 0, 0);  // the link stops it
  ASSERT_TRUE(env->addProp(&ball));
  ASSERT_NE(env->addPointLinkChain(0, 0, 0, &ball, 0, 0, 0), nullptr);
  for (int s = 0; s < 100; ++s) w.step();
  ASSERT_TRUE(chainFinite(ball.position) && chainFinite(ball.velocity) && chainFinite(ball.angularVelocity));
  EXPECT_LE(distance(ball.position, Vec3(0, 0, 0)), 1e-3f);
  EXPECT_NEAR(ball.angularVelocity.z, 5.0f, 1e-3f);
  EXPECT_LE(static_cast<float>(ball.velocity.length()), 1e-3f);
}

// Pins that repeat or contradict one another give joint rows that depend on
// earlier ones, as object-text links can: the body is pinned twice at one
// point, at two points on a line through its centre (the second twist row
// repeats the first), or at three points that cannot all hold; a small heavy
// ball, cheap to turn, on long arms to three points out of reach asks the
// position correction for ever larger turns. Pins that agree all hold;
// contradictory ones keep the body among them; nothing goes to infinity.
TEST(LinkChain, RepeatedOrContradictoryPinsStayFinite) {
  struct Pin {
    Vec3 point;
    Vec3 anchor;
  };
  struct Case {
    const char* name;
    float radius;
    float mass;
    Vec3 start;
    int count;
    Pin pins[3];
    bool allHold;
  };
  const Case kCases[] = {
      {"one point twice", 0.5f, 1.0f, Vec3(1, 0, 0), 2,
       {{Vec3(0, 0, 0), Vec3(-1, 0, 0)}, {Vec3(0, 0, 0), Vec3(-1, 0, 0)}}, true},
      {"two points in line", 0.5f, 1.0f, Vec3(1, 0, 0), 2,
       {{Vec3(0, 0, 0), Vec3(-1, 0, 0)}, {Vec3(2, 0, 0), Vec3(1, 0, 0)}}, true},
      {"three points apart", 0.5f, 1.0f, Vec3(1, 0, 0), 3,
       {{Vec3(0, 0, 0), Vec3(-1, 0, 0)},
        {Vec3(2, 1, 0), Vec3(0.3f, 0, 0.2f)},
        {Vec3(-4, -4, -4), Vec3(0.1f, -1, -1)}},
       false},
      {"long arms out of reach", 0.05f, 20.0f, Vec3(2, -4, -4), 3,
       {{Vec3(0.1f, 0.1f, -4), Vec3(0.03f, 0.03f, 0.03f)},
        {Vec3(-4, -4, -4), Vec3(-1, -1, -1)},
        {Vec3(-4, -4, -4), Vec3(-1, -1, 0)}},
       false},
  };
  const float kAmongPins = 8.0f;  // the pins lie within 7 of the origin
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FixtureWorld w;
    EnvPhysic* env = w.env.get();
    useLinkSettings(*env);
    Prop& ball = *sphereBody(w, c.radius, c.mass, 0.0f, c.start);
    ball.velocity = Vec3(0.3f, 0.5f, 3);
    ball.angularVelocity = Vec3(1, 2, 0.5f);
    ASSERT_TRUE(env->addProp(&ball));
    const Pin& first = c.pins[0];
    PropLink* head = env->addPointLinkChain(first.point.x, first.point.y, first.point.z, &ball,
                                            first.anchor.x, first.anchor.y, first.anchor.z);
    for (int k = 1; k < c.count; ++k) {
      const Pin& p = c.pins[k];
      ASSERT_NE(head->appendPointLink(p.point.x, p.point.y, p.point.z, &ball, p.anchor.x,
                                      p.anchor.y, p.anchor.z),
                nullptr);
    }
    float farthest = 0.0f;
    for (int s = 0; s < 300; ++s) {
      w.step();
      ASSERT_TRUE(chainFinite(ball.position) && chainFinite(ball.velocity) && chainFinite(ball.angularVelocity))
          << "step " << s;
      farthest = std::fmax(farthest, distance(ball.position, Vec3(0, 0, 0)));
    }
    EXPECT_LE(farthest, kAmongPins);
    if (!c.allHold) continue;
    for (int k = 0; k < c.count; ++k)
      EXPECT_LE(distance(anchorPoint(ball, c.pins[k].anchor), c.pins[k].point), 1e-3f);
  }
}

TEST(LinkChain, RefusesABodyLinkedToItself) {
  auto env = std::make_unique<EnvPhysic>();
  Prop a;
  Prop b;
  EXPECT_EQ(env->addLinkChain(&a, &a, -1, 0, 0, 1, 0, 0), nullptr);
  EXPECT_EQ(a.linked, 0);
  EXPECT_EQ(env->chainCount, 0);
  PropLink* head = env->addPointLinkChain(0, 0, 0, &a, 0, 0, 0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->appendLink(&b, &b, -1, 0, 0, 1, 0, 0), nullptr);
  EXPECT_EQ(b.linked, 0);
  EXPECT_EQ(head->next, nullptr);
}

}  // namespace
}  // namespace kro
