// The answer to a body's contact list: material from the other side, the
// friction tilt with the slide clipped to unit length, forces shared among the
// contacts of their group, asleep partners immovable, events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/step_stages.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

constexpr float kContactResponseDt = 0.01f;

// The two-body world with a fixed object record 0 (restitution 0, friction
// 0.5) for the contacts with a face.
struct ContactWorld : physics_fixture::TwoBodyContactWorld {
  ContactWorld() {
    env->fixedObjectCount = 1;
    env->fixedObjects[0].restitution = 0.0f;
    env->fixedObjects[0].friction = 0.5f;
  }

  // A contact pushing body 0 up (normal (0, -1, 0)) at the point below it.
  void contact(uint32_t kind, uint32_t other) {
    TwoBodyContactWorld::contact(Vec3(0, -1, 0), kind, other);
  }
};

TEST(ContactResponse, ForcesAreSharedAmongTheContactsOfTheirGroup) {
  ContactWorld w;
  w.partner.isStatic = 1;  // immovable: its velocity does not count
  w.partner.restitution = 0.5f;
  w.partner.friction = 0.0f;
  w.body.velocity = Vec3(0, 2, 0);  // falling onto both
  for (int i = 0; i < 3; ++i) w.contact(kContactBody, 1);
  w.contact(kContactTriangle, 0);  // the fixed object's face tag: record 0
  answerContactList(*w.env, 0, kContactResponseDt, 3, 1, false);
  // Body contacts: j = (1 + 0.5) x 2 = 3, shared by 3; fixed object: j = 2, alone.
  EXPECT_NEAR(w.body.force.y, -(3.0f * 3.0f / (3.0f * kContactResponseDt) + 2.0f / kContactResponseDt), 1e-3f);
  EXPECT_NEAR(w.body.force.x, 0.0f, 1e-6f);
  EXPECT_NEAR(w.body.torque.z, 0.0f, 1e-6f);
  EXPECT_EQ(w.body.restingParent, &w.partner);  // the last body contact's partner
}

TEST(ContactResponse, FrictionTiltIsTheSameAtAnySlidingSpeedAboveOne) {
  for (const float slide : {2.0f, 20.0f}) {
    ContactWorld w;
    w.body.velocity = Vec3(slide, 1, 0);
    w.contact(kContactTriangle, 0);
    answerContactList(*w.env, 0, kContactResponseDt, 0, 1, false);
    // d = unit(n - 0.5 x (1, 0, 0)); j = (1 + 0) x 1 / (n . d)
    const float len = std::sqrt(1.25f);
    const Vec3 d(-0.5f / len, -1.0f / len, 0);
    const float j = 1.0f / (1.0f / len);
    EXPECT_NEAR(w.body.force.x, j * d.x / kContactResponseDt, 1e-2f) << slide;
    EXPECT_NEAR(w.body.force.y, j * d.y / kContactResponseDt, 1e-2f) << slide;
    EXPECT_EQ(w.body.restingParent, nullptr);  // static contacts only
  }
}

TEST(ContactResponse, AnAwakePartnerMovesAndRubsThreeTimesHarder) {
  struct Case {
    uint8_t partnerAsleep;
    float expectedX;
    float expectedY;
  };
  // Partner velocity (0, -1, 0) towards the body, friction 0.1; body (0.5, 1, 0).
  // Asleep: vrel = (0.5, 1, 0), mu = 0.1, K = n . d.
  // Awake: vrel = (0.5, 2, 0), mu = 0.3, K = 2 (n . d).
  const float asleepLen = std::sqrt(0.05f * 0.05f + 1.0f);
  const float awakeLen = std::sqrt(0.15f * 0.15f + 1.0f);
  const float asleepJ = 1.0f / (1.0f / asleepLen);
  const float awakeJ = 2.0f / (2.0f / awakeLen);
  const Case kCases[] = {
      {1, asleepJ * -0.05f / asleepLen / kContactResponseDt, asleepJ * -1.0f / asleepLen / kContactResponseDt},
      {0, awakeJ * -0.15f / awakeLen / kContactResponseDt, awakeJ * -1.0f / awakeLen / kContactResponseDt},
  };
  for (const Case& c : kCases) {
    ContactWorld w;
    w.partner.isStatic = c.partnerAsleep;
    w.partner.friction = 0.1f;
    w.partner.restitution = 0.0f;
    w.env->propVelocities[1] = Vec3(0, -1, 0);
    w.body.velocity = Vec3(0.5f, 1, 0);
    w.contact(kContactBody, 1);
    answerContactList(*w.env, 0, kContactResponseDt, 1, 0, false);
    EXPECT_NEAR(w.body.force.x, c.expectedX, 1e-2f);
    EXPECT_NEAR(w.body.force.y, c.expectedY, 1e-2f);
    EXPECT_EQ(w.partner.force.y, 0.0f);  // only the answering body changes
  }
}

// A body falling at 2 whose move into a fixed object (restitution 1) was held
// in a sub-step that added 0.1 of gravity. Arriving from free flight it keeps
// the approach it had before that sub-step and gets it back less one sub-step
// of gravity (10 x 0.01); a body that was touching already answers as it is.
TEST(ContactResponse, AnArrivingBodyGetsNoReboundFromItsHeldSubstep) {
  struct Case {
    bool arriving;
    float moveIntoContact;  // the sub-step's move along +y (down, into the face)
    float velocityAfter;
    float impulse;          // along -y
  };
  const Case kCases[] = {
      {false, 0.02f, 2.1f, 2.1f + 2.1f},
      {true, 0.02f, 2.0f, 2.0f + (2.0f - 0.1f)},
      {true, -0.01f, 2.1f, 2.1f + (2.1f - 0.1f)},  // moving away: nothing was held
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "arriving " << c.arriving << ", move " << c.moveIntoContact);
    ContactWorld w;
    w.env->gravity = 10.0f;
    w.env->fixedObjects[0].restitution = 1.0f;
    w.env->fixedObjects[0].friction = 0.0f;
    w.body.previousVelocity = Vec3(0, 2.0f, 0);
    w.body.velocity = Vec3(0, 2.1f, 0);
    w.body.displacement = Vec3(0, c.moveIntoContact, 0);
    w.contact(kContactTriangle, 0);
    answerContactList(*w.env, 0, kContactResponseDt, 0, 1, c.arriving);
    EXPECT_NEAR(w.body.velocity.y, c.velocityAfter, 1e-6f);
    EXPECT_NEAR(w.body.force.y, -c.impulse / kContactResponseDt, 1e-2f);
  }
}

TEST(ContactResponse, SeparatingContactsOnlyClipTheMove) {
  ContactWorld w;
  w.env->eventsEnabled = 1;
  w.body.velocity = Vec3(0, -1, 0);  // leaving the contact
  w.body.displacement = Vec3(1, 0.25f, 0);
  w.contact(kContactTriangle, 0);
  answerContactList(*w.env, 0, kContactResponseDt, 0, 1, false);
  EXPECT_EQ(w.body.force.y, 0.0f);
  EXPECT_EQ(w.env->events.count, 0);
  EXPECT_EQ(w.body.displacement.x, 1.0f);
  EXPECT_EQ(w.body.displacement.y, 0.0f);  // the part into the contact is gone
}

TEST(ContactResponse, ApproachingContactsRecordPackedEvents) {
  static_assert(sizeof(CollisionEvent) == 26, "the event record is packed");
  ContactWorld w;
  w.env->eventsEnabled = 1;
  w.partner.isStatic = 1;
  w.body.velocity = Vec3(0, 0.05f, 0);
  w.contact(kContactBody, 1);
  w.env->appendContact(Vec3(0, -1, 0), Vec3(0, 0.5f, 0), kContactTriangle, 0);
  answerContactList(*w.env, 0, kContactResponseDt, 1, 1, false);
  ASSERT_EQ(w.env->events.count, 2);
  // Packed fields are read through copies: a reference to one may be misaligned.
  const CollisionEvent first = w.env->events.head->payload;
  const CollisionEvent second = w.env->events.tail->payload;
  const int32_t firstBody = first.body;
  const int32_t firstOther = first.other;
  const float firstSpeed = first.speed;
  const float firstY = first.point[1];
  const int32_t secondOther = second.other;
  EXPECT_EQ(first.kind, 1);
  EXPECT_EQ(first.subKind, 5);  // below speed 0.1
  EXPECT_EQ(firstBody, 0);
  EXPECT_EQ(firstOther, 1);
  EXPECT_FLOAT_EQ(firstSpeed, -0.05f);
  EXPECT_EQ(firstY, 0.5f);
  EXPECT_EQ(second.kind, 3);
  EXPECT_EQ(secondOther, 0);  // the fixed object's record
}

// A small body far behind a plane: the plane test puts its contacts on the
// plane, the depth away from the body. Friction at such a lever arm spun the
// body up by orders of magnitude per sub-step until it held no number.
TEST(ContactResponse, ASmallBodyFarBehindAPlaneKeepsItsSpinBounded) {
  struct Case {
    const char* name;
    float side;   // of the box
    float depth;  // of its centre behind the floor
    uint8_t mode;
    uint8_t variant;
  };
  const Case kCases[] = {
      {"tiny box 6 deep", 0.05f, 6.0f, kStepModeDefault, 0},
      {"tiny box 6 deep, the twin step", 0.05f, 6.0f, kStepModeDefault, 1},
      {"tiny box 6 deep, the older step", 0.05f, 6.0f, kStepModeOlder, 0},
      {"unit box 10 deep", 1.0f, 10.0f, kStepModeDefault, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    physics_fixture::FixtureWorld world;
    EnvPhysic& env = *world.env;
    physics_fixture::useScriptSettings(env);
    ASSERT_TRUE(env.addPlane(0, -1, 0, 0, 0.12f, 0.23f));  // floor y = 0, +y down
    Prop* body = physics_fixture::scriptBox(world, Vec3(c.side, c.side, c.side),
                                            Vec3(0, c.depth, 0));
    ASSERT_TRUE(env.addProp(body));
    env.stepMode = c.mode;
    env.stepVariant = c.variant;
    body->velocity = Vec3(20, 20, -20);  // sliding along the floor and sinking
    body->angularVelocity = Vec3(-10, -10, -10);
    float fastest = 0.0f;
    for (int s = 0; s < 30; ++s) {
      world.step();
      fastest = std::max(fastest, static_cast<float>(body->angularVelocity.length()));
    }
    EXPECT_LT(fastest, 1000.0f);
    EXPECT_TRUE(std::isfinite(body->position.y));
  }
}

}  // namespace
}  // namespace kro
