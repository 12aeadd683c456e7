#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

// Body 0: a capsule along y, length 2, radius 0.5, centred at the origin.
void capsuleAlongY(CollisionWorld& w) {
  makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 3, 0), 2.0f, 0.5f);
}

TEST(CapsuleVsSphere, FlatEndsAndStrictBounds) {
  struct Case {
    const char* name;
    Vec3 centre;
    float r;
    uint32_t expected;
  };
  const float reach = 0.5f + 0.25f;   // rA + r
  const float capReach = 1.0f + 0.25f;  // L/2 + r
  const Case cases[] = {
      {"beside the middle, just inside", {std::nextafter(reach, 0.0f), 0, 0}, 0.25f, 1},
      {"beside the middle, at rA + r", {reach, 0, 0}, 0.25f, 0},
      {"on the axis, just inside L/2 + r", {0, std::nextafter(capReach, 0.0f), 0}, 0.25f, 1},
      {"on the axis, at L/2 + r", {0, capReach, 0}, 0.25f, 0},
      // Beyond the end and off the axis: a rounded cap would miss it, the flat end reaches it.
      {"flat-end corner region", {0.7f, 1.2f, 0}, 0.25f, 1},
      {"below the far end", {0, -1.2f, 0.1f}, 0.25f, 1},
      {"far away", {3, 0, 0}, 0.25f, 0},
  };
  for (const Case& c : cases) {
    for (uint32_t mode : {0u, 1u}) {
      CollisionWorld w;
      capsuleAlongY(w);
      EXPECT_EQ(w.env->capsuleVsSphere(0, 3, c.centre.x, c.centre.y, c.centre.z, c.r, mode),
                c.expected)
          << c.name;
      EXPECT_EQ(w.env->contactCount, mode == 1 ? static_cast<int32_t>(c.expected) : 0) << c.name;
    }
  }
}

TEST(CapsuleVsSphere, NormalTowardsTheCapsuleCentre) {
  CollisionWorld w;
  capsuleAlongY(w);
  w.env->contactDepth[0] = 5.0f;
  ASSERT_EQ(w.env->capsuleVsSphere(0, 3, 0.6f, 0.8f, 0, 0.25f, 1), 1u);
  ASSERT_EQ(w.env->contactCount, 1);
  // From (0.6, 0.8, 0) towards the origin, not towards the axis point level with it.
  EXPECT_NEAR(w.env->contactNormal[0].x, -0.6f, 1e-6f);
  EXPECT_NEAR(w.env->contactNormal[0].y, -0.8f, 1e-6f);
  EXPECT_NEAR(w.env->contactPoint[0].x, 0.6f - 0.15f, 1e-6f);
  EXPECT_NEAR(w.env->contactPoint[0].y, 0.8f - 0.2f, 1e-6f);
  EXPECT_EQ(w.env->contactDepth[0], 0.0f);
  EXPECT_EQ(w.env->contactKind[0], static_cast<uint32_t>(kContactBody));
  EXPECT_EQ(w.env->contactOther[0], 3u);
}

TEST(CapsuleVsSphere, TurnedCapsuleUsesItsOrientationNow) {
  CollisionWorld w;
  // The axis turned onto x by the orientation; the cached matrices are stale on purpose.
  makeCapsule(w.bodies[0], Vec3(0, 0, 0), turn(0, 0, 1, 1.5707964f), Vec3(0, 1, 0), 2.0f, 0.5f);
  w.bodies[0].rotation.setIdentity();
  w.bodies[0].world.setIdentity();
  EXPECT_EQ(w.env->capsuleVsSphere(0, 1, 1.2f, 0, 0, 0.25f, 0), 1u);
  EXPECT_EQ(w.env->capsuleVsSphere(0, 1, 0, 1.2f, 0, 0.25f, 0), 0u);
}

// Degenerate shapes: an axis of no length and a sphere centred on the capsule.
TEST(CapsuleVsSphere, DegenerateShapesStayFinite) {
  struct Case {
    Vec3 axis;
    Vec3 centre;
  };
  const Case cases[] = {{{0, 0, 0}, {0.5f, 0.2f, 0}}, {{0, 1, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    CollisionWorld w;
    makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), c.axis, 2.0f, 0.5f);
    EXPECT_EQ(w.env->capsuleVsSphere(0, 1, c.centre.x, c.centre.y, c.centre.z, 0.25f, 1), 1u);
    ASSERT_EQ(w.env->contactCount, 1);
    const Vec3& n = w.env->contactNormal[0];
    const Vec3& p = w.env->contactPoint[0];
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

}  // namespace
}  // namespace kro
