#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Box body 0 (half extents 1 at the origin) and sphere body 1, both orders.
struct BoxAndSphere {
  CollisionWorld w;

  BoxAndSphere(const Vec3& centre, float radius) {
    makeBox(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(1, 1, 1));
    makeSphere(w.bodies[1], centre, radius);
  }
  uint32_t boxFirst(uint32_t mode) { return w.env->collideBoxSphere(0, 1, mode); }
  uint32_t sphereFirst(uint32_t mode) { return w.env->collideSphereBox(1, 0, mode); }
};

TEST(BoxVsSphere, Cases) {
  struct Case {
    const char* name;
    Vec3 centre;
    float r;
    uint32_t mode0, mode1;
    int contacts;
  };
  const Case cases[] = {
      // Face contact at the sphere's nearest point, and the crossing of the axis segment.
      {"sunk into a face", {0, 0, 1.45f}, 0.5f, 1, 1, 2},
      {"centre inside: segments only", {0, 0, 0.8f}, 0.5f, 1, 1, 1},
      {"centre on a face plane", {0, 0, 1.0f}, 0.3f, 1, 1, 1},
      // Within the three face slabs, beyond corner 1: the corner axis rejects it.
      {"just outside corner 1", {1.3f, 1.3f, 1.3f}, 0.5f, 0, 0, 0},
      {"just outside corner 7", {-1.3f, -1.3f, -1.3f}, 0.5f, 0, 0, 0},
      // The same by corner 0: no axis through it, so it passes, without a contact.
      {"just outside corner 0", {-1.3f, 1.3f, 1.3f}, 0.5f, 1, 0, 0},
      {"over corner 0: three edges", {-1.2f, 1.2f, 1.2f}, 0.5f, 1, 1, 3},
      {"bounding spheres apart", {3, 0, 0}, 0.5f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BoxAndSphere t(c.centre, c.r);
    // A bounding radius that lets the corner spheres reach the axis tests; the
    // sphere at (3, 0, 0) sits exactly at the sum of the radii, which counts as apart.
    t.w.bodies[0].boundingRadius = 2.5f;
    EXPECT_EQ(t.boxFirst(0), c.mode0) << c.name;
    EXPECT_EQ(t.sphereFirst(0), c.mode0) << c.name;
    EXPECT_EQ(t.w.env->contactCount, 0) << c.name;
    EXPECT_EQ(t.boxFirst(1), c.mode1) << c.name;
    EXPECT_EQ(t.w.env->contactCount, c.contacts) << c.name;
    EXPECT_EQ(t.sphereFirst(1), c.mode1) << c.name;
    ASSERT_EQ(t.w.env->contactCount, 2 * c.contacts) << c.name;
    // The second order reverses every normal, keeps the points and names its own B.
    for (int i = 0; i < c.contacts; ++i) {
      const int j = c.contacts + i;
      EXPECT_EQ(t.w.env->contactNormal[j].x, -t.w.env->contactNormal[i].x) << c.name;
      EXPECT_EQ(t.w.env->contactNormal[j].y, -t.w.env->contactNormal[i].y) << c.name;
      EXPECT_EQ(t.w.env->contactNormal[j].z, -t.w.env->contactNormal[i].z) << c.name;
      EXPECT_EQ(t.w.env->contactPoint[j].z, t.w.env->contactPoint[i].z) << c.name;
      EXPECT_EQ(t.w.env->contactOther[i], 1u);
      EXPECT_EQ(t.w.env->contactOther[j], 0u);
    }
  }
}

TEST(BoxVsSphere, SunkIntoAFace) {
  BoxAndSphere t(Vec3(0, 0, 1.45f), 0.5f);
  t.w.env->contactDepth[0] = 3.0f;
  ASSERT_EQ(t.boxFirst(1), 1u);
  ASSERT_EQ(t.w.env->contactCount, 2);
  const EnvPhysic& env = *t.w.env;
  EXPECT_EQ(env.contactNormal[0].z, -1.0f);  // the face's inward normal
  EXPECT_NEAR(env.contactPoint[0].z, 0.95f, 1e-6f);
  EXPECT_NEAR(env.contactNormal[1].z, -1.0f, 1e-6f);  // from the centre to the crossing
  EXPECT_NEAR(env.contactPoint[1].z, 0.95f, 1e-6f);
  EXPECT_EQ(env.contactDepth[0], 3.0f);
}

TEST(BoxVsSphere, TangentSegmentGivesTwoEqualContacts) {
  // Edge 0-1 (y = 1, z = 1) touches the sphere at (0, 1, 1): the two roots coincide.
  BoxAndSphere t(Vec3(0, 1.5f, 1.0f), 0.5f);
  ASSERT_EQ(t.boxFirst(1), 1u);
  ASSERT_EQ(t.w.env->contactCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(t.w.env->contactPoint[i].x, 0.0f);
    EXPECT_EQ(t.w.env->contactPoint[i].y, 1.0f);
    EXPECT_EQ(t.w.env->contactPoint[i].z, 1.0f);
    EXPECT_EQ(t.w.env->contactNormal[i].y, -1.0f);
  }
}

// Skewed box axes: one face gives a contact and a later face passes the height
// test with its probe point outside, and no segment crosses the sphere. The call
// appended a contact, so it reports the touch in both orders.
TEST(BoxVsSphere, FaceContactThenAFaceOutsideReportsTheTouch) {
  BoxAndSphere t(Vec3(-0.9f, -1.8f, 0.1f), 0.5f);
  t.w.bodies[0].boxAxes[1] = Vec3(0.6f, 1.0f, 0.0f);
  t.w.bodies[0].boxAxes[1].normalize();
  EXPECT_EQ(t.boxFirst(1), 1u);
  EXPECT_EQ(t.w.env->contactCount, 1);
  EXPECT_EQ(t.sphereFirst(1), 1u);
  EXPECT_EQ(t.w.env->contactCount, 2);
}

// A half extent of 0 makes segments of no length; they are skipped.
TEST(BoxVsSphere, FlatBoxStaysFinite) {
  struct Case {
    Vec3 extents;
    Vec3 centre;
  };
  const Case cases[] = {{{1, 1, 0}, {0, 0, 0.3f}}, {{0, 0, 0}, {0.2f, 0, 0}}, {{1, 0, 0}, {0.9f, 0, 0}}};
  for (const Case& c : cases) {
    BoxAndSphere t(c.centre, 0.5f);
    t.w.bodies[0].halfExtents = c.extents;
    t.w.bodies[0].boundingRadius = 2.0f;
    t.boxFirst(1);
    t.sphereFirst(1);
    for (int i = 0; i < t.w.env->contactCount; ++i) {
      EXPECT_TRUE(finite(t.w.env->contactNormal[i]));
      EXPECT_TRUE(finite(t.w.env->contactPoint[i]));
    }
  }
}

}  // namespace
}  // namespace kro

namespace kro {
namespace {

// Room for one more contact and a call that finds three: the list stops at its
// last entry and the call still reports the touch.
TEST(BoxVsSphere, FullListDropsContactsButReportsTheTouch) {
  collision_fixture::CollisionWorld w;
  collision_fixture::makeBox(w.bodies[0], Vec3(0, 0, 0), collision_fixture::identityOrientation(),
                             Vec3(1, 1, 1));
  collision_fixture::makeSphere(w.bodies[1], Vec3(-1.2f, 1.2f, 1.2f), 0.5f);
  EnvPhysic& env = *w.env;
  env.contactCount = kMaxContacts - 1;
  EXPECT_EQ(env.collideBoxSphere(0, 1, 1), 1u);
  EXPECT_EQ(env.contactCount, kMaxContacts);
  EXPECT_EQ(env.contactOther[kMaxContacts - 1], 1u);
  EXPECT_EQ(env.collideSphereBox(1, 0, 1), 1u);
  EXPECT_EQ(env.contactCount, kMaxContacts);
}

}  // namespace
}  // namespace kro
