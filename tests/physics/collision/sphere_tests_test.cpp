/*
 * Checks four sphere against sphere calls on EnvPhysic by putting the same pair of spheres through
 * each. The helper run() places both bodies afresh and picks the call from an Op, so one table row
 * differs from another only in where the spheres are read from and how far apart they lie. The
 * tests then compare the returned 0 or 1 with the contact arrays, which are filled only in mode 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

enum class Op { kBodies, kExplicitA, kExplicitB, kBothExplicit };

// Body 0 (radius 1 at the origin) against body 1 (radius 1 at (x, 0, 0)), the
// explicit spheres being copies of the bodies.
uint32_t run(CollisionWorld& w, Op op, float x, uint32_t mode) {
  makeSphere(w.bodies[0], Vec3(0, 0, 0), 1.0f);
  makeSphere(w.bodies[1], Vec3(x, 0, 0), 1.0f);
  EnvPhysic& env = *w.env;
  switch (op) {
    case Op::kBodies:
      return env.collideSphereSphere(0, 1, mode);
    case Op::kExplicitA:
      return env.sphereVsSphereProp(0, 1, 0, 0, 0, 1.0f, mode);
    case Op::kExplicitB:
      return env.spherePropVsSphere(0, 1, x, 0, 0, 1.0f, mode);
    case Op::kBothExplicit:
      return env.sphereVsSphere(0, 1, 0, 0, 0, 1.0f, x, 0, 0, 1.0f, mode);
  }
  // Reached only by a value outside the enum; 99 matches no expected result, so the calling test
  // fails.
  return 99;
}

TEST(SphereTests, MarginOnlyForBodies) {
  // The margin counts once for the pair, not once per sphere. At x = 2.005 the gap is 0.005: the
  // body form reports a touch, while the explicit forms compare against the bare 2.0 and report
  // none.
  const float withMargin = 2.0f + contactMargin;
  struct Case {
    Op op;
    float x;
    uint32_t expected;
  };
  const Case cases[] = {
      {Op::kBodies, 2.005f, 1},
      {Op::kBodies, withMargin, 0},  // equal reach and distance: apart
      {Op::kBodies, std::nextafter(withMargin, 0.0f), 1},
      {Op::kExplicitA, 2.005f, 0},
      {Op::kExplicitB, 2.005f, 0},
      {Op::kBothExplicit, 2.005f, 0},
      {Op::kExplicitA, 2.0f, 0},
      {Op::kExplicitB, 2.0f, 0},
      {Op::kBothExplicit, 2.0f, 0},
      {Op::kExplicitA, std::nextafter(2.0f, 0.0f), 1},
      {Op::kExplicitB, std::nextafter(2.0f, 0.0f), 1},
      {Op::kBothExplicit, std::nextafter(2.0f, 0.0f), 1},
  };
  for (const Case& c : cases) {
    for (uint32_t mode : {0u, 1u}) {
      // A new world for each run keeps contactCount starting from zero, since contacts add up
      // across calls.
      CollisionWorld w;
      EXPECT_EQ(run(w, c.op, c.x, mode), c.expected) << static_cast<int>(c.op) << " " << c.x;
      EXPECT_EQ(w.env->contactCount, mode == 1 ? static_cast<int32_t>(c.expected) : 0);
    }
  }
}

TEST(SphereTests, ContactOnTheBareSurfaceOfA) {
  for (Op op : {Op::kBodies, Op::kExplicitA, Op::kExplicitB, Op::kBothExplicit}) {
    CollisionWorld w;
    // Set before the call as a marker: the first contact goes into slot 0, so a written depth
    // would replace the 42.
    w.env->contactDepth[0] = 42.0f;
    ASSERT_EQ(run(w, op, 1.5f, 1), 1u);
    ASSERT_EQ(w.env->contactCount, 1);
    EXPECT_EQ(w.env->contactNormal[0].x, -1.0f);  // from B's centre towards A's
    EXPECT_EQ(w.env->contactNormal[0].y, 0.0f);
    EXPECT_EQ(w.env->contactPoint[0].x, 1.0f);  // radius 1 from A's centre, no margin
    EXPECT_EQ(w.env->contactKind[0], static_cast<uint32_t>(kContactBody));
    EXPECT_EQ(w.env->contactOther[0], 1u);
    EXPECT_EQ(w.env->contactDepth[0], 42.0f);  // the depth is not written
  }
}

TEST(SphereTests, ExplicitSphereOfADoesNotReadBodyA) {
  CollisionWorld w;
  makeSphere(w.bodies[1], Vec3(1.5f, 0, 0), 1.0f);
  // Body 5 spans x 50 to 150, far from body 1, so a hit below can come only from the sphere passed
  // in.
  makeSphere(w.bodies[5], Vec3(100, 0, 0), 50.0f);
  EXPECT_EQ(w.env->sphereVsSphereProp(0, 1, 0, 0, 0, 1.0f, 1), 1u);
  EXPECT_EQ(w.env->sphereVsSphereProp(5, 1, 0, 0, 0, 1.0f, 1), 1u);
  // Reach 0.4 + 1.0 = 1.4 falls short of the distance 1.5; body 5's own radius of 50 would have
  // reached.
  EXPECT_EQ(w.env->sphereVsSphereProp(5, 1, 0, 0, 0, 0.4f, 1), 0u);
  EXPECT_EQ(w.env->contactCount, 2);
}

// Coincident centres have no direction: the contact keeps a zero normal instead
// of the 0 x infinity of the unguarded division.
TEST(SphereTests, CoincidentCentresGiveAFiniteContact) {
  for (Op op : {Op::kBodies, Op::kExplicitA, Op::kExplicitB, Op::kBothExplicit}) {
    CollisionWorld w;
    ASSERT_EQ(run(w, op, 0.0f, 1), 1u);
    ASSERT_EQ(w.env->contactCount, 1);
    const Vec3& n = w.env->contactNormal[0];
    const Vec3& p = w.env->contactPoint[0];
    EXPECT_EQ(n.lengthSquared(), 0.0f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

}  // namespace
}  // namespace kro
