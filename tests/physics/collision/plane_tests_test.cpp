#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"
#include "contact_expectations.h"

namespace kro {
namespace {

using namespace collision_fixture;

constexpr uint32_t kPlaneTestsPlane = 2;

// Plane 2 is y = 0 with its normal up; body 0 carries the box or capsule.
struct PlaneWorld {
  CollisionWorld w;
  ObbNode node = boxNode(2, Vec3(0, 0, 0), Vec3(1, 1, 1));

  PlaneWorld() { w.setPlane(kPlaneTestsPlane, 0, 1, 0, 0); }
  EnvPhysic& env() { return *w.env; }
};

void expectPlaneContact(const EnvPhysic& env, int i, const Vec3& point, float depth) {
  expectContactAt(env, i, point, depth, static_cast<uint32_t>(kContactPlane), kPlaneTestsPlane);
  EXPECT_EQ(env.contactNormal[i].y, 1.0f) << i;
}

TEST(ObbNodeVsPlane, MarginOnlyInModeOne) {
  // The lower face 0.005 above the plane: within the margin height of mode 1.
  PlaneWorld t;
  place(t.w.bodies[0], Vec3(0, 1.005f, 0), identityOrientation());
  EXPECT_EQ(t.env().obbNodeVsPlane(0, &t.node, kPlaneTestsPlane, 0), 0u);
  EXPECT_EQ(t.env().obbNodeVsPlane(0, &t.node, kPlaneTestsPlane, 1), 1u);
  ASSERT_EQ(t.env().contactCount, 4);
  const Vec3 expected[] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};  // corners 2, 3, 6, 7
  for (int i = 0; i < 4; ++i) expectPlaneContact(t.env(), i, expected[i], -0.005f);
}

TEST(ObbNodeVsPlane, TwoCornersBelow) {
  // Turned 45 degrees about z: one edge along z is lowest, its two corners 0.1 below.
  PlaneWorld t;
  const float half = std::sqrt(2.0f);
  place(t.w.bodies[0], Vec3(0, half - 0.1f, 0), turn(0, 0, 1, 0.78539819f));
  EXPECT_EQ(t.env().obbNodeVsPlane(0, &t.node, kPlaneTestsPlane, 0), 1u);
  EXPECT_EQ(t.env().contactCount, 0);
  EXPECT_EQ(t.env().obbNodeVsPlane(0, &t.node, kPlaneTestsPlane, 1), 1u);
  ASSERT_EQ(t.env().contactCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(t.env().contactPoint[i].x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.env().contactPoint[i].y, 0.0f, 1e-6f);
    EXPECT_NEAR(absFloat(t.env().contactPoint[i].z), 1.0f, 1e-6f);
    EXPECT_NEAR(t.env().contactDepth[i], 0.1f, 1e-5f);
  }
}

TEST(ObbNodeVsPlane, ReadsTheOrientationNow) {
  PlaneWorld t;
  place(t.w.bodies[0], Vec3(0, 0.5f, 0), identityOrientation());
  t.w.bodies[0].position = Vec3(0, 5, 0);  // the cached matrices are stale
  EXPECT_EQ(t.env().obbNodeVsPlane(0, &t.node, kPlaneTestsPlane, 0), 0u);
}

TEST(ObbTreeVsPlane, WalksKindsAndSkipsMissingLinks) {
  PlaneWorld t;
  place(t.w.bodies[0], Vec3(0, 0, 0), identityOrientation());
  ObbNode below = boxNode(2, Vec3(0, -0.5f, 0), Vec3(0.2f, 0.2f, 0.2f));
  ObbNode above = boxNode(2, Vec3(0, 3, 0), Vec3(0.2f, 0.2f, 0.2f));
  ObbNode linkedAbove = boxNode(3, Vec3(0, 3, 0), Vec3(0.2f, 0.2f, 0.2f));
  linkedAbove.children[1] = &below;
  ObbNode branch = boxNode(1, Vec3(0, 1, 0), Vec3(2, 2, 2));
  branch.children[1] = &above;
  branch.children[2] = &below;
  ObbNode halfBranch = boxNode(1, Vec3(0, 1, 0), Vec3(2, 2, 2));
  halfBranch.children[2] = &below;  // first child missing
  ObbNode group = boxNode(4, Vec3(0, 1, 0), Vec3(2, 2, 2));
  group.children[1] = &linkedAbove;
  ObbNode brokenGroup = boxNode(4, Vec3(0, 1, 0), Vec3(2, 2, 2));  // no members
  ObbNode farBranch = boxNode(1, Vec3(0, 10, 0), Vec3(1, 1, 1));
  farBranch.children[1] = &below;
  struct Case {
    const char* name;
    const ObbNode* node;
    uint32_t result;
    int contacts;
  };
  const Case cases[] = {
      {"leaf below", &below, 1, 8},        {"leaf above", &above, 0, 0},
      {"linked leaf to a leaf", &linkedAbove, 1, 8}, {"branch", &branch, 1, 8},
      {"branch missing a child", &halfBranch, 1, 8}, {"group", &group, 1, 8},
      {"group without members", &brokenGroup, 0, 0}, {"bound above the plane", &farBranch, 0, 0},
  };
  for (const Case& c : cases) {
    t.env().contactCount = 0;
    EXPECT_EQ(t.env().obbTreeVsPlane(0, c.node, kPlaneTestsPlane, 0), c.result) << c.name;
    EXPECT_EQ(t.env().contactCount, 0) << c.name;
    EXPECT_EQ(t.env().obbTreeVsPlane(0, c.node, kPlaneTestsPlane, 1), c.result) << c.name;
    EXPECT_EQ(t.env().contactCount, c.contacts) << c.name;
  }
}

TEST(SphereVsPlane, StrictAndDepth) {
  PlaneWorld t;
  EXPECT_EQ(t.env().sphereVsPlane(1, 0.5f, 2, 0.5f, kPlaneTestsPlane, 1), 0u);
  const float y = std::nextafter(0.5f, 0.0f);
  EXPECT_EQ(t.env().sphereVsPlane(1, y, 2, 0.5f, kPlaneTestsPlane, 0), 1u);
  EXPECT_EQ(t.env().contactCount, 0);
  EXPECT_EQ(t.env().sphereVsPlane(1, y, 2, 0.5f, kPlaneTestsPlane, 1), 1u);
  ASSERT_EQ(t.env().contactCount, 1);
  expectPlaneContact(t.env(), 0, Vec3(1, y - 0.5f, 2), 0.5f - y);
}

TEST(CapsuleVsPlane, Cases) {
  Vec3 tilt(1, 0.5f, 0);
  tilt.normalize();
  struct Case {
    const char* name;
    Vec3 position;
    Vec3 axis;
    uint32_t result;
    int count;
    Vec3 points[2];
    float depth;
  };
  const Case cases[] = {
      {"parallel, 0.1 below", {0, 0.4f, 0}, {1, 0, 0}, 1, 2, {{1, -0.1f, 0}, {-1, -0.1f, 0}}, 0.0f},
      // Along the normal: the bare end centres, not the rounded cap.
      {"standing on its axis", {0, 0.9f, 0}, {0, 1, 0}, 1, 1, {{0, 0, 0}}, 0.1f},
      {"parallel, above", {0, 0.6f, 0}, {1, 0, 0}, 0, 0, {}, 0.0f},
      {"standing above", {0, 1.1f, 0}, {0, 1, 0}, 0, 0, {}, 0.0f},
  };
  for (const Case& c : cases) {
    PlaneWorld t;
    makeCapsule(t.w.bodies[0], c.position, identityOrientation(), c.axis, 2.0f, 0.5f);
    EXPECT_EQ(t.env().capsuleVsPlane(0, kPlaneTestsPlane, 0), c.result) << c.name;
    EXPECT_EQ(t.env().contactCount, 0) << c.name;
    EXPECT_EQ(t.env().capsuleVsPlane(0, kPlaneTestsPlane, 1), c.result) << c.name;
    ASSERT_EQ(t.env().contactCount, c.count) << c.name;
    for (int i = 0; i < c.count; ++i) expectPlaneContact(t.env(), i, c.points[i], c.depth);
  }
}

TEST(CapsuleVsPlane, CrossingAtTheClampedPoint) {
  PlaneWorld t;
  makeCapsule(t.w.bodies[0], Vec3(0, 0.5f, 0), identityOrientation(), Vec3(1, 1, 0), 2.0f, 0.5f);
  EXPECT_EQ(t.env().capsuleVsPlane(0, kPlaneTestsPlane, 1), 1u);
  ASSERT_EQ(t.env().contactCount, 1);
  // Side line from (h + r h, 0.5 + h - r h) to (-h + r h, 0.5 - h - r h), h = 1/sqrt 2.
  const float h = std::sqrt(0.5f);
  const float d1 = 0.5f + h - 0.5f * h;
  const float d2 = 0.5f - h - 0.5f * h;
  const float t1 = d1 / (d1 - d2);
  const float x = (h + 0.5f * h) + (-2.0f * h) * t1;
  expectPlaneContact(t.env(), 0, Vec3(x, 0, 0), -d2);
}

TEST(CapsuleVsPlane, ReadsTheToleranceAtCallTime) {
  // An axis a little off the normal: with a coarse tolerance it counts as along
  // the normal and the bare end centre is used.
  PlaneWorld t;
  makeCapsule(t.w.bodies[0], Vec3(0, 0.9f, 0), identityOrientation(), Vec3(0.1f, 1, 0), 2.0f,
              0.5f);
  t.env().capsuleVsPlane(0, kPlaneTestsPlane, 1);
  t.env().tolerances.point = 0.05f;
  t.env().capsuleVsPlane(0, kPlaneTestsPlane, 1);
  ASSERT_EQ(t.env().contactCount, 2);
  EXPECT_NE(t.env().contactPoint[0].x, t.env().contactPoint[1].x);
  EXPECT_NEAR(t.env().contactDepth[1], 0.1f - (1.0f - 1.0f / std::sqrt(1.01f)), 1e-5f);
}

TEST(SubmergedFraction, Cases) {
  struct Case {
    const char* name;
    Vec3 position;
    Quaternion orientation;
    float expected;
  };
  const Case cases[] = {
      // Turned 30 degrees about z, centred on the plane: the corners below span
      // sin 30 = 0.5 of the side.
      {"half below, turned", {0, 0, 0}, turn(0, 0, 1, 0.52359879f), 0.5f},
      {"wholly below", {0, -2, 0}, identityOrientation(), 1.0f},
      // Flat and centred on the plane: only the lowest layer of corners is below.
      {"half below, flat", {0, 0, 0}, identityOrientation(), 0.0f},
      // No corner below: the empty range gives no force at all.
      {"above the plane", {0, 3, 0}, identityOrientation(), 0.0f},
  };
  for (const Case& c : cases) {
    PlaneWorld t;
    // The node's centre is ignored: the box is centred on the body's position.
    makeObbBody(t.w.bodies[0], c.position, c.orientation, Vec3(0, 7, 0), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(t.env().submergedFraction(0, kPlaneTestsPlane), c.expected, 1e-6f) << c.name;
  }
  PlaneWorld t;
  makeSphere(t.w.bodies[1], Vec3(0, -2, 0), 1.0f);
  EXPECT_EQ(t.env().submergedFraction(1, kPlaneTestsPlane), 0.0f);  // no root box
}

TEST(SubmergedFraction, BoxOfNoSize) {
  PlaneWorld t;
  makeObbBody(t.w.bodies[0], Vec3(0, -1, 0), identityOrientation(), Vec3(0, 0, 0), Vec3(0, 0, 0));
  EXPECT_EQ(t.env().submergedFraction(0, kPlaneTestsPlane), 0.0f);
}

}  // namespace
}  // namespace kro
