#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"
#include "contact_expectations.h"
#include "foundation/math/math_globals.h"

namespace kro {
namespace {

using namespace collision_fixture;

bool triangleFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

constexpr uint32_t kTriangleSphereCapsuleTag = 3u << 14;

// Face 0: a large triangle in the plane z = 0, normal +z; face 1: a small one
// around the origin; face 2: two coincident corners.
struct Triangles {
  CollisionWorld w;
  TriangleMesh mesh{3};
  MeshFace* large = mesh.set(0, Vec3(-3, -3, 0), Vec3(0, 4, 0), Vec3(3, -3, 0), kTriangleSphereCapsuleTag);
  MeshFace* small = mesh.set(1, Vec3(-0.1f, -0.1f, 0), Vec3(0, 0.1f, 0), Vec3(0.1f, -0.1f, 0), kTriangleSphereCapsuleTag);
  MeshFace* degenerate = mesh.set(2, Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 0, 0), kTriangleSphereCapsuleTag);
};

void expectTriangleContact(const EnvPhysic& env, int i, const Vec3& point, float depth) {
  expectContactAt(env, i, point, depth, static_cast<uint32_t>(kContactTriangle), kTriangleSphereCapsuleTag);
  EXPECT_EQ(env.contactNormal[i].z, 1.0f) << i;
}

// One contact at most: on the face at the sphere's deepest point, or pushing
// straight away from the nearest real edge or corner by as much as the sphere
// reaches past it. Flat edges (shared with a face that continues the surface)
// make no contact of their own; a sphere on one gets the face's.
TEST(SphereVsTriangle, Cases) {
  constexpr uint8_t kFlatEdge2 = 1u << 2;
  constexpr uint8_t kFlatEdges12 = (1u << 1) | (1u << 2);
  struct Case {
    const char* name;
    bool small;
    Vec3 centre;
    float r;
    uint8_t flatEdges;
    uint32_t result;
    Vec3 point;
    Vec3 normal;
    float depth;
  };
  const Vec3 up(0, 0, 1);
  const Case cases[] = {
      {"sunk 0.05 into the face", false, {0, 0, 0.45f}, 0.5f, 0, 1, {0, 0, -0.05f}, up, 0.05f},
      {"centre behind the face", false, {0, 0, -0.1f}, 0.5f, 0, 0, {}, {}, 0.0f},
      // Edge 2 runs along y = -3.
      {"across a real edge", false, {0, -3.3f, 0.1f}, 0.5f, 0, 1, {0, -2.8256584f, -0.0581139f},
       {0, -0.9486833f, 0.3162278f}, 0.1837722f},
      {"across a flat edge", false, {0, -3.3f, 0.1f}, 0.5f, kFlatEdge2, 0, {}, {}, 0.0f},
      {"centred on a real edge", false, {0, -3, 0.45f}, 0.5f, 0, 1, {0, -3, -0.05f}, up, 0.05f},
      {"centred on a flat edge", false, {0, -3, 0.45f}, 0.5f, kFlatEdge2, 1, {0, -3, -0.05f}, up, 0.05f},
      {"past a corner with one real edge", false, {3.2f, -3.2f, 0.1f}, 0.5f, kFlatEdge2, 1,
       {2.8666667f, -2.8666667f, -0.0666667f}, {0.6666667f, -0.6666667f, 0.3333333f}, 0.2f},
      {"past a corner between flat edges", false, {3.2f, -3.2f, 0.1f}, 0.5f, kFlatEdges12, 0, {}, {},
       0.0f},
      {"small triangle inside a large sphere", true, {0.5f, 0, 0.2f}, 1.0f, 0, 1,
       {-0.3728716f, -0.2182179f, -0.2364358f}, {0.8728716f, 0.2182179f, 0.4364358f}, 0.5417424f},
      {"above the face", false, {0, 0, 0.6f}, 0.5f, 0, 0, {}, {}, 0.0f},
      {"far to the side", false, {9, 0, 0.1f}, 0.5f, 0, 0, {}, {}, 0.0f},
  };
  for (const Case& c : cases) {
    Triangles t;
    const MeshFace* face = c.small ? t.small : t.large;
    EnvPhysic& env = *t.w.env;
    EXPECT_EQ(env.sphereVsTriangle(c.centre.x, c.centre.y, c.centre.z, c.r, face, 0, c.flatEdges),
              c.result)
        << c.name;
    EXPECT_EQ(env.contactCount, 0) << c.name;
    EXPECT_EQ(env.sphereVsTriangle(c.centre.x, c.centre.y, c.centre.z, c.r, face, 1, c.flatEdges),
              c.result)
        << c.name;
    ASSERT_EQ(env.contactCount, static_cast<int32_t>(c.result)) << c.name;
    if (c.result == 0) continue;
    SCOPED_TRACE(c.name);
    expectContactAt(env, 0, c.point, c.depth, static_cast<uint32_t>(kContactTriangle),
                    kTriangleSphereCapsuleTag);
    EXPECT_NEAR(env.contactNormal[0].x, c.normal.x, 1e-5f);
    EXPECT_NEAR(env.contactNormal[0].y, c.normal.y, 1e-5f);
    EXPECT_NEAR(env.contactNormal[0].z, c.normal.z, 1e-5f);
  }
}

TEST(SphereVsTriangle, CoincidentCornersStayFinite) {
  Triangles t;
  const Vec3 centres[] = {{0.5f, 0, 0.1f}, {0, 0, 0.1f}, {0.5f, 0.2f, 0}};
  for (const Vec3& c : centres) {
    t.w.env->sphereVsTriangle(c.x, c.y, c.z, 0.3f, t.degenerate, 1);
  }
  EXPECT_GT(t.w.env->contactCount, 0);
  for (int i = 0; i < t.w.env->contactCount; ++i) {
    EXPECT_TRUE(triangleFinite(t.w.env->contactPoint[i]));
    EXPECT_TRUE(std::isfinite(t.w.env->contactDepth[i]));
  }
}

TEST(CapsuleVsTriangle, Cases) {
  // Axis (1, 0, 0.5) of length 2 and radius 0.5, centred 0.6 above the face: the
  // side line nearest the face runs from 0.6 above it to below it.
  Vec3 tilt(1, 0, 0.5f);
  tilt.normalize();
  const Vec3 u(-tilt.z, 0, tilt.x);  // across the axis, towards +z
  const float aboveEnd = 0.6f + tilt.z - 0.5f * u.z;
  const float belowEnd = 0.6f - tilt.z - 0.5f * u.z;
  const float upperX = tilt.x - 0.5f * u.x;
  struct Case {
    const char* name;
    Vec3 position;
    Vec3 axis;
    uint32_t result;
    int count;
    Vec3 point;
    float depth;
  };
  const Case cases[] = {
      // Both side-line ends 0.02 below: E1 moved onto the plane by the midpoint's height.
      {"flat 0.02 below the face", {0, 0, 0.48f}, {1, 0, 0}, 1, 1, {1, 0, 0}, 0.02f},
      // Twice the depth of the end below the face.
      {"side line crossing the face", {0, 0, 0.6f}, {1, 0, 0.5f}, 1, 1,
       {upperX - 2.0f * tilt.x * (aboveEnd / (aboveEnd - belowEnd)), 0, 0},
       -2.0f * belowEnd},
      {"centre on the face plane", {0, 0, 0}, {1, 0, 0}, 0, 0, {}, 0},
      {"above the face", {0, 0, 0.6f}, {1, 0, 0}, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    Triangles t;
    makeCapsule(t.w.bodies[2], c.position, identityOrientation(), c.axis, 2.0f, 0.5f);
    EnvPhysic& env = *t.w.env;
    EXPECT_EQ(env.capsuleVsTriangle(2, t.large, 0), c.result) << c.name;
    EXPECT_EQ(env.contactCount, 0) << c.name;
    EXPECT_EQ(env.capsuleVsTriangle(2, t.large, 1), c.result) << c.name;
    ASSERT_EQ(env.contactCount, c.count) << c.name;
    if (c.count == 1) expectTriangleContact(env, 0, c.point, c.depth);
  }
}

TEST(CapsuleVsTriangle, CapCrossingTheTriangleEdges) {
  // A capsule standing on the small triangle, its bottom cap plane through it:
  // the side lines never cross the face, the triangle's edges cross the cap plane.
  Triangles t;
  makeCapsule(t.w.bodies[2], Vec3(0, 0, 0.95f), identityOrientation(), Vec3(0, 0, 1), 2.0f, 0.5f);
  TriangleMesh tilted(1);
  const MeshFace* face =
      tilted.set(0, Vec3(-0.1f, -0.1f, -0.1f), Vec3(0, 0.1f, 0.1f), Vec3(0.1f, -0.1f, -0.1f), kTriangleSphereCapsuleTag);
  EXPECT_EQ(t.w.env->capsuleVsTriangle(2, face, 1), 1u);
  ASSERT_EQ(t.w.env->contactCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(t.w.env->contactPoint[i].z, -0.05f, 1e-6f);
    EXPECT_EQ(t.w.env->contactDepth[i], 0.0f);
  }
}

TEST(CapsuleVsTriangle, DegenerateShapesStayFinite) {
  struct Case {
    Vec3 axis;
    float length;
    bool degenerateFace;
  };
  const Case cases[] = {{{0, 0, 0}, 2.0f, false}, {{1, 0, 0}, 0.0f, false}, {{1, 0, 0}, 2.0f, true}};
  for (const Case& c : cases) {
    Triangles t;
    makeCapsule(t.w.bodies[2], Vec3(0.3f, 0, 0.3f), identityOrientation(), c.axis, c.length, 0.5f);
    t.w.env->capsuleVsTriangle(2, c.degenerateFace ? t.degenerate : t.large, 1);
    for (int i = 0; i < t.w.env->contactCount; ++i) {
      EXPECT_TRUE(triangleFinite(t.w.env->contactPoint[i]));
      EXPECT_TRUE(triangleFinite(t.w.env->contactNormal[i]));
      EXPECT_TRUE(std::isfinite(t.w.env->contactDepth[i]));
    }
  }
}

}  // namespace
}  // namespace kro
