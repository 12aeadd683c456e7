#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

bool obbSphereFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Body 0 holds the unit box node at the origin; body 1 is a sphere body.
struct NodeAndSphere {
  CollisionWorld w;
  ObbNode node = boxNode(2, Vec3(0, 0, 0), Vec3(1, 1, 1));

  NodeAndSphere(const Vec3& centre, float radius) {
    place(w.bodies[0], Vec3(0, 0, 0), identityOrientation());
    makeSphere(w.bodies[1], centre, radius);
  }
  uint32_t prop(uint32_t mode) { return w.env->obbNodeVsSphereProp(0, 1, &node, mode); }
  uint32_t explicitSphere(uint32_t mode) {
    const Prop& s = w.bodies[1];
    return w.env->obbNodeVsSphere(0, 1, &node, s.position.x, s.position.y, s.position.z,
                                  s.boundingRadius, mode);
  }
};

TEST(ObbNodeVsSphere, MarginBandAndResults) {
  struct Case {
    const char* name;
    Vec3 centre;
    uint32_t propMode0, propMode1, explicitMode0, explicitMode1;
    int propContacts, explicitContacts;
  };
  const Case cases[] = {
      // Surface 0.015 beyond the face: inside both margins together, not the box's
      // alone; the centre is within the inflated radius of the inflated face.
      {"margin band", {0, 0, 1.515f}, 1, 1, 0, 0, 1, 0},
      {"resting on a face", {0, 0, 1.5f}, 1, 1, 1, 1, 1, 1},
      {"over an edge", {1.3f, 0, 1.3f}, 1, 1, 1, 1, 2, 2},
      {"centre inside", {0, 0, 0.8f}, 1, 1, 1, 1, 1, 1},
      {"far", {0, 3, 0}, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    NodeAndSphere t(c.centre, 0.5f);
    EXPECT_EQ(t.prop(0), c.propMode0) << c.name;
    EXPECT_EQ(t.explicitSphere(0), c.explicitMode0) << c.name;
    EXPECT_EQ(t.w.env->contactCount, 0) << c.name;
    EXPECT_EQ(t.prop(1), c.propMode1) << c.name;
    EXPECT_EQ(t.w.env->contactCount, c.propContacts) << c.name;
    t.w.env->contactCount = 0;
    EXPECT_EQ(t.explicitSphere(1), c.explicitMode1) << c.name;
    EXPECT_EQ(t.w.env->contactCount, c.explicitContacts) << c.name;
  }
}

TEST(ObbNodeVsSphere, FaceContactOnTheInflatedPlane) {
  NodeAndSphere t(Vec3(0.2f, -0.3f, 1.5f), 0.5f);
  ASSERT_EQ(t.prop(1), 1u);
  ASSERT_EQ(t.w.env->contactCount, 1);
  const EnvPhysic& env = *t.w.env;
  EXPECT_EQ(env.contactNormal[0].z, -1.0f);
  EXPECT_EQ(env.contactNormal[0].x, 0.0f);
  EXPECT_NEAR(env.contactPoint[0].x, 0.2f, 1e-6f);
  EXPECT_NEAR(env.contactPoint[0].y, -0.3f, 1e-6f);
  EXPECT_NEAR(env.contactPoint[0].z, 1.01f, 1e-6f);
  EXPECT_EQ(env.contactKind[0], static_cast<uint32_t>(kContactBody));
  EXPECT_EQ(env.contactOther[0], 1u);
}

TEST(ObbNodeVsSphere, EdgeCrossingsPointFromTheSphereTowardsTheEdge) {
  NodeAndSphere t(Vec3(1.3f, 0, 1.3f), 0.5f);
  ASSERT_EQ(t.prop(1), 1u);
  ASSERT_EQ(t.w.env->contactCount, 2);
  const float y = std::sqrt(0.51f * 0.51f - 2 * 0.29f * 0.29f);
  for (int i = 0; i < 2; ++i) {
    const Vec3& p = t.w.env->contactPoint[i];
    EXPECT_NEAR(p.x, 1.01f, 1e-5f);
    EXPECT_NEAR(p.z, 1.01f, 1e-5f);
    EXPECT_NEAR(absFloat(p.y), y, 1e-5f);
    const Vec3& n = t.w.env->contactNormal[i];
    EXPECT_NEAR(n.x, -0.29f / 0.51f, 1e-5f);
    EXPECT_NEAR(n.y, p.y / 0.51f, 1e-5f);
  }
  // The segment runs from corner 1 (y +1.01) to corner 2: the larger root, nearer
  // corner 2, comes first.
  EXPECT_LT(t.w.env->contactPoint[0].y, t.w.env->contactPoint[1].y);
}

TEST(ObbNodeVsSphere, RecordOnlyFromLeaves) {
  struct Case {
    uint8_t kind;
    bool writes;
  };
  const Case cases[] = {{1, false}, {2, true}, {3, true}, {4, false}};
  for (const Case& c : cases) {
    for (uint32_t mode : {0u, 1u}) {
      NodeAndSphere t(Vec3(0, 0, 1.5f), 0.5f);
      t.node.kind = c.kind;
      t.w.env->leastDepth = -7.0f;
      t.w.env->leastAxis = Vec3(9, 9, 9);
      EXPECT_EQ(t.prop(mode), 1u);
      if (c.writes) {
        EXPECT_NEAR(t.w.env->leastDepth, 0.02f, 1e-6f);
        EXPECT_EQ(t.w.env->leastAxis.z, 1.0f);
      } else {
        EXPECT_EQ(t.w.env->leastDepth, -7.0f);
        EXPECT_EQ(t.w.env->leastAxis.x, 9.0f);
      }
      t.w.env->leastDepth = -7.0f;
      EXPECT_EQ(t.explicitSphere(mode), 1u);
      EXPECT_EQ(t.w.env->leastDepth, c.writes ? 0.5f + 1.01f - 1.5f : -7.0f);
    }
  }
}

// With no axis shallower than the centre distance, the record keeps its start:
// the distance and the un-normalised sum u0 + u1 (u0 + u1 + u2 for the twin).
TEST(ObbNodeVsSphere, RecordStartAxisDiffersBetweenTwins) {
  NodeAndSphere t(Vec3(0, 0, 0.5f), 5.0f);
  EXPECT_EQ(t.prop(0), 1u);
  EXPECT_EQ(t.w.env->leastDepth, 0.5f);
  EXPECT_EQ(t.w.env->leastAxis.x, 1.01f);
  EXPECT_EQ(t.w.env->leastAxis.y, 1.01f);
  EXPECT_EQ(t.w.env->leastAxis.z, 0.0f);
  EXPECT_EQ(t.explicitSphere(0), 1u);
  EXPECT_EQ(t.w.env->leastAxis.z, 1.01f);
}

// Faces in front of the sphere with skewed box axes: face 0 gives a contact and a
// later face passes the height test with its probe point outside. The call
// appended a contact, so it reports the touch.
TEST(ObbNodeVsSphere, FaceContactThenAFaceOutsideReportsTheTouch) {
  NodeAndSphere t(Vec3(-0.7f, -0.2f, 1.5f), 0.5f);
  t.node.axes[1] = Vec3(0.6f, 1.0f, 0.0f);
  t.node.axes[1].normalize();
  EXPECT_EQ(t.prop(1), 1u);
  EXPECT_EQ(t.w.env->contactCount, 1);
  EXPECT_EQ(t.w.env->contactNormal[0].z, -1.0f);
}

// Axes of no length collapse the box: no normal and no segment division may
// produce a NaN or an infinity.
TEST(ObbNodeVsSphere, DegenerateNodesStayFinite) {
  const Vec3 zero(0, 0, 0);
  struct Case {
    int axis;
    Vec3 extents;
    Vec3 centre;
  };
  const Case cases[] = {{2, {1, 1, 1}, {0, 0, 0.3f}},
                        {0, {1, 1, 1}, {0.2f, 0.9f, 0.9f}},
                        {-1, {-0.01f, 1, 1}, {0, 0.9f, 0.9f}}};
  for (const Case& c : cases) {
    NodeAndSphere t(c.centre, 0.5f);
    t.node.halfExtents = c.extents;
    if (c.axis >= 0) t.node.axes[c.axis] = zero;
    t.prop(1);
    t.explicitSphere(1);
    EXPECT_TRUE(std::isfinite(t.w.env->leastDepth));
    EXPECT_TRUE(obbSphereFinite(t.w.env->leastAxis));
    for (int i = 0; i < t.w.env->contactCount; ++i) {
      EXPECT_TRUE(obbSphereFinite(t.w.env->contactNormal[i]));
      EXPECT_TRUE(obbSphereFinite(t.w.env->contactPoint[i]));
    }
  }
}

TEST(ObbNodeVsSphere, UsesTheCachedMatricesOfBodyA) {
  NodeAndSphere t(Vec3(5, 0, 1.5f), 0.5f);
  place(t.w.bodies[0], Vec3(5, 0, 0), identityOrientation());
  t.w.bodies[0].position = Vec3(0, 0, 0);  // only world and rotation are read
  EXPECT_EQ(t.prop(1), 1u);
  ASSERT_EQ(t.w.env->contactCount, 1);
  EXPECT_NEAR(t.w.env->contactPoint[0].x, 5.0f, 1e-6f);
}

}  // namespace
}  // namespace kro
