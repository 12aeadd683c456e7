// Inserting bodies into a physics world: the resting-parent choice and the
// bodies the world refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/env_physic.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using physics_fixture::FixtureWorld;

// The new body arrives with stale values in slot, fixedPrediction and restingParent, so the
// expectations on them hold just when insertProp writes those fields itself.
TEST(EnvPhysicInsert, FirstBodyHasNoParentAndTakesSlotZero) {
  FixtureWorld world;
  Prop* body = physics_fixture::sphereBody(world, 1.0f, 1.0f, 0.5f, Vec3(0, 0, 0));
  body->slot = 9;
  body->fixedPrediction = 1;
  // The body names itself as its parent: a search that finds nothing has to store null, because
  // leaving the field alone would keep this pointer.
  body->restingParent = body;
  EXPECT_TRUE(world.env->insertProp(body, 1));
  EXPECT_EQ(world.env->propCount, 1);
  EXPECT_EQ(world.env->props[0], body);
  EXPECT_EQ(body->slot, 0);
  EXPECT_EQ(body->fixedPrediction, 0);
  EXPECT_EQ(body->linked, 1);
  EXPECT_EQ(body->restingParent, nullptr);
  EXPECT_TRUE(world.env->hasProp(body));
}

// Among the unlinked bodies that overlap the new one, the greatest radius wins, and an equal
// radius does not displace an earlier find. In the first case the centres are 1.5 and 2.5 away,
// within the radius sums 2 and 3, so both overlap and radius 2 at index 1 is chosen. In the apart
// case 10 exceeds 3 + 1, so the larger body does not count.
TEST(EnvPhysicInsert, RestingParentIsTheLargestOverlappingUnlinkedBody) {
  struct Existing {
    float radius;
    float x;  // centre; the new body of radius 1 sits at the origin
    uint8_t linked;
  };
  struct Case {
    const char* name;
    Existing bodies[3];
    int count;
    int parent;  // index among the existing bodies, -1 for none
  };
  const Case kCases[] = {
      {"radii 1 and 2 overlapping", {{1.0f, 1.5f, 0}, {2.0f, -2.5f, 0}}, 2, 1},
      {"equal radii: the earlier", {{1.5f, 2.0f, 0}, {1.5f, -2.0f, 0}}, 2, 0},
      {"larger but linked", {{1.0f, 1.5f, 0}, {3.0f, -3.5f, 1}}, 2, 0},
      {"larger but apart", {{1.0f, 1.5f, 0}, {3.0f, 10.0f, 0}}, 2, 0},
      {"only linked bodies", {{1.0f, 1.5f, 1}, {2.0f, -2.5f, 1}}, 2, -1},
      {"none overlapping", {{1.0f, 5.0f, 0}, {2.0f, -5.0f, 0}}, 2, -1},
      {"a later larger one", {{1.0f, 1.5f, 0}, {0.5f, 0.0f, 0}, {2.5f, 0.0f, 0}}, 3, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FixtureWorld world;
    Prop* existing[3] = {};
    for (int k = 0; k < c.count; ++k) {
      existing[k] = physics_fixture::sphereBody(world, c.bodies[k].radius, 1.0f, 0.5f,
                                                Vec3(c.bodies[k].x, 0, 0));
      // Table order decides ties and the expected parent is an index into it, so a refused
      // insertion has to end the test here.
      ASSERT_TRUE(world.env->insertProp(existing[k], c.bodies[k].linked));
    }
    Prop* body = physics_fixture::sphereBody(world, 1.0f, 1.0f, 0.5f, Vec3(0, 0, 0));
    ASSERT_TRUE(world.env->addProp(body));
    EXPECT_EQ(body->restingParent, c.parent < 0 ? nullptr : existing[c.parent]);
    EXPECT_EQ(world.env->contactCount, 0);  // the overlap tests append nothing
  }
}

TEST(EnvPhysicInsert, BodyIsTestedAtItsPresentPose) {
  // The set-up leaves the cached matrices at the pose it built them for; the
  // owner then moves the body. The overlap tests must see where it is now.
  FixtureWorld world;
  Prop* below = physics_fixture::scriptBox(world, Vec3(2, 2, 2), Vec3(10, 0, 0));
  ASSERT_TRUE(world.env->addProp(below));
  Prop* body = physics_fixture::scriptBox(world, Vec3(2, 2, 2), Vec3(0, 0, 0));
  // The move brings the centres from 10 apart to 1.5 apart, while the cached matrix still
  // describes the origin. Insertion has to rebuild the matrix before it looks for a parent, or it
  // would find none.
  body->position.set(10, -1.5f, 0);
  ASSERT_TRUE(world.env->addProp(body));
  EXPECT_EQ(body->restingParent, below);
  EXPECT_EQ(body->world.m[3][0], 10.0f);
  EXPECT_EQ(body->world.m[3][1], -1.5f);
}

TEST(EnvPhysicInsert, BodiesTheStepCannotHandleAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    bool dropTree;
    float mass;
    // The entry serves as both row and column, so it picks an element of the inertia diagonal.
    int inertiaEntry;  // -1: none changed
    float inertiaValue;
  };
  const Case kCases[] = {
      {"no box tree", true, 1.0f, -1, 0},      {"zero mass", false, 0.0f, -1, 0},
      {"negative mass", false, -1.0f, -1, 0},  {"mass not a number", false, nan, -1, 0},
      {"infinite mass", false, inf, -1, 0},    {"zero inertia", false, 1.0f, 1, 0.0f},
      {"infinite inertia", false, 1.0f, 2, inf}, {"inertia not a number", false, 1.0f, 0, nan},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FixtureWorld world;
    Prop* first = physics_fixture::sphereBody(world, 1.0f, 1.0f, 0.5f, Vec3(0, 0, 0));
    ASSERT_TRUE(world.env->addProp(first));
    Prop* body = physics_fixture::sphereBody(world, 1.0f, 1.0f, 0.5f, Vec3(0.5f, 0, 0));
    if (c.dropTree) {
      Prop::freeObbTree(body->obbTree);
      body->obbTree = nullptr;
    }
    body->mass = c.mass;
    if (c.inertiaEntry >= 0) body->inertia.m[c.inertiaEntry][c.inertiaEntry] = c.inertiaValue;
    // The next free slot is 1, so a 7 that survives shows that the refusal came before the slot
    // was written.
    body->slot = 7;
    EXPECT_FALSE(world.env->addProp(body));
    // Asking for a linked body here shows that the flag is not stored ahead of the checks either.
    EXPECT_FALSE(world.env->insertProp(body, 1));
    EXPECT_EQ(world.env->propCount, 1);
    EXPECT_FALSE(world.env->hasProp(body));
    EXPECT_EQ(body->slot, 7);
    EXPECT_EQ(body->linked, 0);
  }
}

TEST(EnvPhysicInsert, SixtyFifthBodyIsRefused) {
  FixtureWorld world;
  for (int k = 0; k < kMaxPairBodies; ++k) {
    // Centres 1 apart with radii of 0.25 leave gaps of 0.5, so no two of these bodies overlap.
    Prop* body = physics_fixture::sphereBody(world, 0.25f, 1.0f, 0.5f,
                                             Vec3(static_cast<float>(k), 0, 0));
    ASSERT_TRUE(world.env->addProp(body));
  }
  Prop* extra = physics_fixture::sphereBody(world, 0.25f, 1.0f, 0.5f, Vec3(0, 5, 0));
  EXPECT_FALSE(world.env->addProp(extra));
  EXPECT_EQ(world.env->propCount, kMaxPairBodies);
  // The table has an entry beyond the limit, and a refused body must not be left in it.
  EXPECT_EQ(world.env->props[kMaxPairBodies], nullptr);
  EXPECT_FALSE(world.env->insertProp(nullptr, 0));
  // Room again after a removal.
  world.env->removeProp(world.env->props[3]);
  // The removal moves the last body into entry 3, which frees the final entry for this one.
  EXPECT_TRUE(world.env->addProp(extra));
  EXPECT_EQ(world.env->props[kMaxPairBodies - 1], extra);
}

}  // namespace
}  // namespace kro
