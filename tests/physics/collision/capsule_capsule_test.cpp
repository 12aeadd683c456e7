#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

bool capsuleFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Expected {
  Vec3 normal;
  Vec3 point;
};

void expectContacts(const EnvPhysic& env, const Expected* expected, int count, const char* name) {
  ASSERT_EQ(env.contactCount, count) << name;
  for (int i = 0; i < count; ++i) {
    EXPECT_NEAR(env.contactNormal[i].x, expected[i].normal.x, 1e-5f) << name << " " << i;
    EXPECT_NEAR(env.contactNormal[i].y, expected[i].normal.y, 1e-5f) << name << " " << i;
    EXPECT_NEAR(env.contactNormal[i].z, expected[i].normal.z, 1e-5f) << name << " " << i;
    EXPECT_NEAR(env.contactPoint[i].x, expected[i].point.x, 1e-5f) << name << " " << i;
    EXPECT_NEAR(env.contactPoint[i].y, expected[i].point.y, 1e-5f) << name << " " << i;
    EXPECT_NEAR(env.contactPoint[i].z, expected[i].point.z, 1e-5f) << name << " " << i;
    EXPECT_EQ(env.contactKind[i], static_cast<uint32_t>(kContactBody));
    EXPECT_EQ(env.contactOther[i], 1u);
  }
}

TEST(CollideCapsuleCapsule, ParallelSideBySide) {
  // A: length 4 along y; B: length 2 along y beside it, axes 0.8 apart.
  CollisionWorld w;
  makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 4.0f, 0.5f);
  makeCapsule(w.bodies[1], Vec3(0.8f, 0, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
  for (int i = 0; i < 8; ++i) w.env->contactDepth[i] = 9.0f;
  EXPECT_EQ(w.env->collideCapsuleCapsule(0, 1, 1), 1u);
  // Three identical side contacts, then one for each of B's caps crossed by A's side line.
  const Expected expected[] = {{{-1, 0, 0}, {0.3f, 0, 0}},
                               {{-1, 0, 0}, {0.3f, 0, 0}},
                               {{-1, 0, 0}, {0.3f, 0, 0}},
                               {{0, 1, 0}, {0.5f, 1, 0}},
                               {{0, -1, 0}, {0.5f, -1, 0}}};
  expectContacts(*w.env, expected, 5, "parallel");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.env->contactDepth[i], 0.0f);
  EXPECT_EQ(w.env->contactDepth[3], 9.0f);  // cap contacts write no depth
  EXPECT_EQ(w.env->contactDepth[4], 9.0f);
}

TEST(CollideCapsuleCapsule, EndToEndOnOneLine) {
  // A's lower end centre (y 0.9) pushed past B's upper end centre (y 1).
  CollisionWorld w;
  makeCapsule(w.bodies[0], Vec3(0, 1.9f, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
  makeCapsule(w.bodies[1], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
  EXPECT_EQ(w.env->collideCapsuleCapsule(0, 1, 1), 1u);
  const Expected expected[] = {{{0, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0.9f, 0}}};
  expectContacts(*w.env, expected, 2, "end to end");
}

TEST(CollideCapsuleCapsule, CrossingAtRightAngles) {
  // B along x crosses A's cylinder 0.1 off A's axis: two crossings within A's length.
  CollisionWorld w;
  makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
  makeCapsule(w.bodies[1], Vec3(0, 0, 0.6f), identityOrientation(), Vec3(1, 0, 0), 2.0f, 0.5f);
  EXPECT_EQ(w.env->collideCapsuleCapsule(0, 1, 1), 1u);
  const float x = std::sqrt(0.25f - 0.01f);
  const float len = std::sqrt(x * x + 0.01f);
  const Expected expected[] = {{{x / len, 0, -0.1f / len}, {-x, 0, 0.1f}},
                               {{-x / len, 0, -0.1f / len}, {x, 0, 0.1f}}};
  expectContacts(*w.env, expected, 2, "crossing");
}

TEST(CollideCapsuleCapsule, ModeZeroAgreesAndAppendsNothing) {
  struct Case {
    Vec3 positionB;
    Vec3 axisB;
    uint32_t expected;
  };
  const Case cases[] = {{{0.8f, 0, 0}, {0, 1, 0}, 1},
                        {{0, 0, 0.6f}, {1, 0, 0}, 1},
                        {{0, 0, 1.2f}, {1, 0, 0}, 0},
                        {{3, 0, 0}, {0, 1, 0}, 0}};
  for (const Case& c : cases) {
    CollisionWorld w;
    makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
    makeCapsule(w.bodies[1], c.positionB, identityOrientation(), c.axisB, 2.0f, 0.5f);
    EXPECT_EQ(w.env->collideCapsuleCapsule(0, 1, 0), c.expected);
    EXPECT_EQ(w.env->contactCount, 0);
    EXPECT_EQ(w.env->collideCapsuleCapsule(0, 1, 1), c.expected);
    EXPECT_EQ(w.env->contactCount > 0, c.expected == 1);
  }
}

// The local axis of B whose unit world form has y exactly 0.9: its cosine with
// A's axis (0, 1, 0) is then exactly 0.9.
Vec3 axisAtCosine09() {
  float x = 0.43588989f;
  for (int i = 0; i < 4096; ++i) {
    Vec3 v(x, 0.9f, 0.0f);
    v.normalize();
    if (v.y == 0.9f) return Vec3(x, 0.9f, 0.0f);
    x = std::nextafter(x, i % 2 == 0 ? 1.0f : 0.0f);
  }
  return Vec3(0, 0, 0);
}

TEST(CollideCapsuleCapsule, CosineExactly09IsSkew) {
  const Vec3 axis = axisAtCosine09();
  ASSERT_GT(axis.x, 0.0f);
  // Near-parallel handling would put three contacts at B's surface towards A,
  // (0.4, 0, 0); the skew case puts its one side contact on B's side line.
  struct Case {
    Vec3 axisB;
    int atSurfacePoint;
  };
  const Case cases[] = {{axis, 0}, {Vec3(axis.x * 0.5f, 0.9f, 0), 3}};
  for (const Case& c : cases) {
    CollisionWorld w;
    makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
    makeCapsule(w.bodies[1], Vec3(0.9f, 0, 0), identityOrientation(), c.axisB, 0.2f, 0.5f);
    EXPECT_EQ(w.env->collideCapsuleCapsule(0, 1, 1), 1u);
    int atSurface = 0;
    for (int i = 0; i < w.env->contactCount; ++i) {
      const Vec3& p = w.env->contactPoint[i];
      if (p.x == 0.9f - 0.5f && p.y == 0.0f && p.z == 0.0f) ++atSurface;
    }
    EXPECT_EQ(atSurface, c.atSurfacePoint);
  }
}

// Coincident centres of parallel capsules, axes of no length and a capsule of no
// length: no normal or crossing parameter comes from a division by zero.
TEST(CollideCapsuleCapsule, DegenerateShapesStayFinite) {
  struct Case {
    const char* name;
    Vec3 positionB;
    Vec3 axisA;
    Vec3 axisB;
    float lengthB;
  };
  const Case cases[] = {
      {"coincident parallel", {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, 2.0f},
      {"A without axis", {0.3f, 0, 0}, {0, 0, 0}, {1, 0, 0}, 2.0f},
      {"B without axis", {0.3f, 0.2f, 0}, {0, 1, 0}, {0, 0, 0}, 2.0f},
      {"B of no length", {0.6f, 0.2f, 0}, {0, 1, 0}, {1, 0, 0}, 0.0f},
      {"both without axis, coincident", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 2.0f},
  };
  for (const Case& c : cases) {
    CollisionWorld w;
    makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), c.axisA, 2.0f, 0.5f);
    makeCapsule(w.bodies[1], c.positionB, identityOrientation(), c.axisB, c.lengthB, 0.5f);
    w.env->collideCapsuleCapsule(0, 1, 1);
    for (int i = 0; i < w.env->contactCount; ++i) {
      EXPECT_TRUE(capsuleFinite(w.env->contactNormal[i])) << c.name << " " << i;
      EXPECT_TRUE(capsuleFinite(w.env->contactPoint[i])) << c.name << " " << i;
    }
  }
  CollisionWorld w;
  makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 2.0f, 0.5f);
  makeCapsule(w.bodies[1], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 1, 0), 1.0f, 0.5f);
  EXPECT_EQ(w.env->collideCapsuleCapsule(0, 1, 1), 1u);
  ASSERT_GE(w.env->contactCount, 3);
  EXPECT_EQ(w.env->contactNormal[0].lengthSquared(), 0.0f);  // no direction: zero
}

}  // namespace
}  // namespace kro
