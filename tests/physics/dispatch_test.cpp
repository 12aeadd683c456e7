#include <gtest/gtest.h>

#include <cstdint>

#include "physics/dispatch_rows.h"
#include "physics/env_physic.h"
#include "tests/physics/collision/collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

// The dispatch table written out by shape pair (A's shape down, B's across;
// 0 none, 1 box, 2 sphere, 3 OBB tree, 4 sphere tree, 5 capsule, 6 mesh).
constexpr int32_t kExpectedRow[7][7] = {
    {0, 0, 0, 0, 0, 0, 0},     //
    {0, 19, 18, 23, 0, 0, 0},  // box
    {0, 17, 16, 21, 12, 10, 0},
    {0, 22, 20, 24, 15, 7, 3},
    {0, 0, 11, 14, 13, 6, 0},
    {0, 0, 9, 8, 5, 4, 0},
    {0, 0, 0, 2, 0, 0, 1},
};

TEST(CollidePropsRow, EveryShapePair) {
  for (uint32_t a = 0; a < 7; ++a) {
    for (uint32_t b = 0; b < 7; ++b) {
      EXPECT_EQ(collidePropsRow(a, b), kExpectedRow[a][b]) << a << " against " << b;
    }
  }
  EXPECT_EQ(collidePropsRow(7, 2), 0);
  EXPECT_EQ(collidePropsRow(2, 0xFFFFFFFF), 0);
}

// Two bodies of any shapes, overlapping: each carries every kind of shape data
// (a root box, a one-node sphere tree, a one-triangle mesh), so only the shape
// codes decide what runs.
struct ShapePair {
  SphereTree trees[2]{};  // outlive the bodies that free their nodes
  TriangleMesh meshes[2]{TriangleMesh(1), TriangleMesh(1)};
  CollisionWorld w;

  ShapePair(uint32_t shapeA, uint32_t shapeB) {
    const Vec3 positions[2] = {Vec3(0, 0, 0), Vec3(0.6f, 0.1f, 0.05f)};
    const uint32_t shapes[2] = {shapeA, shapeB};
    for (int i = 0; i < 2; ++i) {
      Prop& body = w.bodies[i];
      const Vec3& p = positions[i];
      // Level 1: a leaf for every sphere-tree walk.
      const SphereTreeNode root = sphereNode(Vec3(0, 0, 0), 0.5f, 1);
      makeSphereTreeBody(body, trees[i], p, &root, 1);
      makeBox(body, p, identityOrientation(), Vec3(0.5f, 0.5f, 0.5f));
      makeObbBody(body, p, identityOrientation(), Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
      body.capsuleAxis = Vec3(1, 0, 0);
      body.capsuleLength = 1.0f;
      // A triangle across the body's centre, in world space, as the step keeps it.
      meshes[i].set(0, Vec3(p.x - 0.5f, p.y - 0.5f, p.z + 0.3f * i),
                    Vec3(p.x + 0.5f, p.y - 0.5f, p.z - 0.3f * i), Vec3(p.x, p.y + 0.5f, p.z), 0);
      meshes[i].mesh.faces[0].radius = 1.0f;
      body.mesh = &meshes[i].mesh;
      body.shapeType = shapes[i];
      body.boundingRadius = 0.5f;
    }
  }
  EnvPhysic& env() { return *w.env; }
};

TEST(CollideProps, EveryShapePairRunsItsRowOrNothing) {
  for (uint32_t a = 0; a < 7; ++a) {
    for (uint32_t b = 0; b < 7; ++b) {
      const bool row = kExpectedRow[a][b] != 0;
      ShapePair t(a, b);
      EXPECT_EQ(t.env().collideProps(0, 1, 0), row ? 1u : 0u) << a << " against " << b;
      EXPECT_EQ(t.env().contactCount, 0) << a << " against " << b;
      const uint32_t contacts = t.env().collideProps(0, 1, 1);
      if (!row) {
        EXPECT_EQ(contacts, 0u) << a << " against " << b;
        EXPECT_EQ(t.env().contactCount, 0) << a << " against " << b;
      }
      // Whatever ran, its contacts are A's: they name B and push A away from B.
      const Vec3 away(t.w.bodies[0].position.x - t.w.bodies[1].position.x,
                      t.w.bodies[0].position.y - t.w.bodies[1].position.y,
                      t.w.bodies[0].position.z - t.w.bodies[1].position.z);
      for (int i = 0; i < t.env().contactCount; ++i) {
        const Vec3& n = t.env().contactNormal[i];
        EXPECT_EQ(t.env().contactOther[i], 1u) << a << " against " << b << ", contact " << i;
        EXPECT_EQ(t.env().contactKind[i], static_cast<uint32_t>(kContactBody));
        EXPECT_GE(n.x * away.x + n.y * away.y + n.z * away.z, 0.0f)
            << a << " against " << b << ", contact " << i;
      }
    }
  }
}

// Rows whose test needs a root box or a sphere tree the body lacks give 0
// without running it.
TEST(CollideProps, MissingShapeDataGivesZero) {
  struct Case {
    uint32_t a, b;
    bool dropTreeA, dropTreeB, dropSpheresA, dropSpheresB;
  };
  const Case cases[] = {
      {kShapeObbTree, kShapeObbTree, true, false, false, false},
      {kShapeObbTree, kShapeObbTree, false, true, false, false},
      {kShapeMesh, kShapeObbTree, true, false, false, false},
      {kShapeObbTree, kShapeSphere, true, false, false, false},
      {kShapeSphere, kShapeObbTree, false, true, false, false},
      {kShapeObbTree, kShapeBox, true, false, false, false},
      {kShapeBox, kShapeObbTree, false, true, false, false},
      {kShapeObbTree, kShapeCapsule, true, false, false, false},
      {kShapeCapsule, kShapeObbTree, true, true, false, false},
      {kShapeSphereTree, kShapeSphereTree, true, false, false, false},
      {kShapeSphereTree, kShapeSphereTree, false, false, true, false},
      {kShapeSphereTree, kShapeObbTree, false, false, true, false},
      {kShapeObbTree, kShapeSphereTree, false, false, false, true},
      {kShapeSphere, kShapeSphereTree, false, false, false, true},
      {kShapeCapsule, kShapeSphereTree, false, false, false, true},
  };
  for (const Case& c : cases) {
    ShapePair t(c.a, c.b);
    ASSERT_EQ(t.env().collideProps(0, 1, 0), 1u) << c.a << " against " << c.b;
    Prop* bodies[2] = {&t.w.bodies[0], &t.w.bodies[1]};
    const bool dropTree[2] = {c.dropTreeA, c.dropTreeB};
    const bool dropSpheres[2] = {c.dropSpheresA, c.dropSpheresB};
    for (int i = 0; i < 2; ++i) {
      if (dropTree[i]) {
        Prop::freeObbTree(bodies[i]->obbTree);
        bodies[i]->obbTree = nullptr;
      }
      if (dropSpheres[i]) t.trees[i].clear();
    }
    EXPECT_EQ(t.env().collideProps(0, 1, 1), 0u) << c.a << " against " << c.b;
    EXPECT_EQ(t.env().contactCount, 0) << c.a << " against " << c.b;
  }
}

// The bounding-sphere pre-test is strict: two leaf boxes that overlap with the
// margin are not tested while their centres lie a radius sum apart.
TEST(CollideProps, StrictSpherePreTest) {
  struct Case {
    uint32_t a, b;
    float distance;
    uint32_t result;
  };
  const Case cases[] = {
      {kShapeObbTree, kShapeObbTree, 1.0f, 0},  {kShapeObbTree, kShapeObbTree, 0.999f, 1},
      {kShapeObbTree, kShapeSphere, 1.0f, 0},   {kShapeSphere, kShapeObbTree, 1.0f, 0},
      {kShapeMesh, kShapeMesh, 1.0f, 0},        {kShapeSphereTree, kShapeSphere, 1.0f, 0},
      {kShapeSphereTree, kShapeSphere, 0.999f, 1},
  };
  for (const Case& c : cases) {
    ShapePair t(c.a, c.b);
    place(t.w.bodies[1], Vec3(c.distance, 0, 0), identityOrientation());
    // The boxes are larger than the bounding spheres say.
    EXPECT_EQ(t.env().collideObbTrees(0, 1, t.w.bodies[0].obbTree, t.w.bodies[1].obbTree, 0, 0), 1u);
    EXPECT_EQ(t.env().collideProps(0, 1, 0), c.result) << c.a << " against " << c.b << " at "
                                                       << c.distance;
  }
}

// A sphere and a capsule in the sphere's order: the capsule test runs for B and
// its contacts are turned to A: normals negated, the partner named b.
TEST(CollideProps, SphereAgainstCapsuleTurnsTheCapsuleContacts) {
  CollisionWorld w;
  makeSphere(w.bodies[3], Vec3(0.3f, 0.8f, 0.0f), 0.5f);
  makeCapsule(w.bodies[5], Vec3(0, 0, 0), identityOrientation(), Vec3(1, 0, 0), 2.0f, 0.5f);
  EnvPhysic& env = *w.env;
  const Vec3& c = w.bodies[3].position;
  ASSERT_EQ(env.capsuleVsSphere(5, 3, c.x, c.y, c.z, 0.5f, 1), 1u);
  ASSERT_EQ(env.contactCount, 1);
  const Vec3 capsuleNormal = env.contactNormal[0];
  const Vec3 capsulePoint = env.contactPoint[0];
  EXPECT_EQ(env.contactOther[0], 3u);

  env.contactCount = 0;
  EXPECT_EQ(env.collideProps(3, 5, 0), 1u);
  EXPECT_EQ(env.contactCount, 0);
  env.contactCount = 2;  // entries already there stay untouched
  env.contactNormal[1] = Vec3(0, 0, 1);
  env.contactOther[1] = 7;
  EXPECT_EQ(env.collideProps(3, 5, 1), 1u);
  ASSERT_EQ(env.contactCount, 3);
  EXPECT_EQ(env.contactNormal[1].z, 1.0f);
  EXPECT_EQ(env.contactOther[1], 7u);
  EXPECT_EQ(env.contactNormal[2].x, 0.0f - capsuleNormal.x);
  EXPECT_EQ(env.contactNormal[2].y, 0.0f - capsuleNormal.y);
  EXPECT_EQ(env.contactNormal[2].z, 0.0f - capsuleNormal.z);
  EXPECT_EQ(env.contactPoint[2].x, capsulePoint.x);
  EXPECT_EQ(env.contactPoint[2].y, capsulePoint.y);
  EXPECT_EQ(env.contactOther[2], 5u);
  EXPECT_EQ(env.contactKind[2], static_cast<uint32_t>(kContactBody));
  // The normal points from the capsule towards the sphere.
  EXPECT_GT(env.contactNormal[2].y, 0.0f);
}

// Two exact meshes that cross, their root boxes far apart: the box bound runs
// first unless one radius is more than twice the other.
TEST(CollideProps, ExactMeshRule) {
  struct Case {
    const char* name;
    float radiusA, radiusB;
    uint8_t exactA, exactB;
    uint32_t result;
  };
  const Case cases[] = {
      {"ratio 2: box bound first", 2.0f, 1.0f, 1, 1, 0},
      {"ratio 2 the other way", 1.0f, 2.0f, 1, 1, 0},
      {"ratio 2.1: meshes directly", 2.1f, 1.0f, 1, 1, 1},
      {"ratio 2.1 the other way", 1.0f, 2.1f, 1, 1, 1},
      {"one mesh not exact: box trees only", 2.1f, 1.0f, 1, 0, 0},
      {"neither exact", 5.0f, 1.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CollisionWorld w;
    TriangleMesh meshA(1);
    TriangleMesh meshB(1);
    meshA.set(0, Vec3(0.5f, -0.5f, 1), Vec3(0.5f, 0.5f, 1), Vec3(-0.5f, 0, -1), 0);
    meshB.set(0, Vec3(-3, -3, 0), Vec3(0, 4, 0), Vec3(3, -3, 0), 0);
    for (MeshFace* face : {&meshA.mesh.faces[0], &meshB.mesh.faces[0]}) {
      face->radius = 5.0f;
      for (uint32_t& owner : face->neighbour) owner = 1;
    }
    const float radii[2] = {c.radiusA, c.radiusB};
    const uint8_t exact[2] = {c.exactA, c.exactB};
    for (int i = 0; i < 2; ++i) {
      Prop& body = w.bodies[i];
      makeObbBody(body, Vec3(0, 0, 0), identityOrientation(), Vec3(i == 0 ? 10.0f : -10.0f, 0, 0),
                  Vec3(0.5f, 0.5f, 0.5f));
      body.shapeType = kShapeMesh;
      body.exactMesh = exact[i];
      body.mesh = i == 0 ? &meshA.mesh : &meshB.mesh;
      body.boundingRadius = radii[i];
    }
    ASSERT_EQ(w.env->collideMeshMesh(0, 1, 0), 1u) << c.name;
    EXPECT_EQ(w.env->collideProps(0, 1, 0), c.result) << c.name;
    EXPECT_EQ(w.env->collideProps(0, 1, 1), c.result) << c.name;
    EXPECT_EQ(w.env->contactCount, c.result == 1 ? 2 : 0) << c.name;
  }
}

// One exact and one plain mesh use the box trees with the caller's mode.
TEST(CollideProps, PlainMeshUsesTheBoxTreesInTheCallersMode) {
  ShapePair t(kShapeMesh, kShapeMesh);
  t.w.bodies[0].exactMesh = 1;
  EXPECT_EQ(t.env().collideProps(0, 1, 0), 1u);
  EXPECT_EQ(t.env().contactCount, 0);
  EXPECT_EQ(t.env().collideProps(0, 1, 1), 1u);
  EXPECT_GT(t.env().contactCount, 0);
  for (int i = 0; i < t.env().contactCount; ++i) EXPECT_EQ(t.env().contactOther[i], 1u);
}

// Two sphere-tree bodies are walked only while their root boxes overlap.
TEST(CollideProps, SphereTreesNeedOverlappingRootBoxes) {
  ShapePair t(kShapeSphereTree, kShapeSphereTree);
  EXPECT_EQ(t.env().collideProps(0, 1, 0), 1u);
  // Root boxes moved apart in the body frames; the spheres still overlap.
  t.w.bodies[0].obbTree->centre = Vec3(-5, 0, 0);
  EXPECT_EQ(t.env().sphereTreeVsSphereTree(0, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(t.env().collideProps(0, 1, 1), 0u);
  EXPECT_EQ(t.env().contactCount, 0);
}

}  // namespace
}  // namespace kro
