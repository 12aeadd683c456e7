#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "physics/collision/box_tables.h"
#include "physics/env_physic.h"
#include "tests/physics/collision/collision_fixture.h"
#include "tests/physics/collision/contact_expectations.h"

namespace kro {
namespace {

using namespace collision_fixture;

struct PairMarginScope {
  float saved = contactMargin;
  explicit PairMarginScope(float value) { contactMargin = value; }
  ~PairMarginScope() { contactMargin = saved; }
};

void expectVec(const Vec3& v, const Vec3& w, const char* what) {
  EXPECT_NEAR(v.x, w.x, 1e-6f) << what;
  EXPECT_NEAR(v.y, w.y, 1e-6f) << what;
  EXPECT_NEAR(v.z, w.z, 1e-6f) << what;
}

// Body 0: a capsule along x at the origin; body 1: an OBB-tree body at the
// origin whose tree nodes the tests pass in.
struct CapsuleAndNode {
  PairMarginScope margin{0.0f};
  CollisionWorld w;
  ObbNode node{};

  CapsuleAndNode(float length, float radius, const Vec3& nodeCentre, const Vec3& nodeHalf) {
    makeCapsule(w.bodies[0], Vec3(0, 0, 0), identityOrientation(), Vec3(1, 0, 0), length, radius);
    makeObbBody(w.bodies[1], Vec3(0, 0, 0), identityOrientation(), nodeCentre, nodeHalf);
    node = *w.bodies[1].obbTree;
  }
  EnvPhysic& env() { return *w.env; }
};

TEST(ObbNodeVsCapsule, CapsuleWithABoxTreeTestsRootAgainstRoot) {
  CapsuleAndNode t(2.0f, 0.5f, Vec3(1.8f, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  const ObbNode far = boxNode(2, Vec3(100, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &far, 0), 0u);
  // With a root box of its own the capsule ignores the node passed in.
  t.w.bodies[0].obbTree = new ObbNode(boxNode(2, Vec3(0, 0, 0), Vec3(1.5f, 0.5f, 0.5f)));
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &far, 0), 1u);
  ASSERT_EQ(t.env().obbNodeVsObbNode(0, 1, t.w.bodies[0].obbTree, t.w.bodies[1].obbTree, 1), 1u);
  const int32_t expected = t.env().contactCount;
  t.env().contactCount = 0;
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &far, 1), 1u);
  EXPECT_EQ(t.env().contactCount, expected);
}

// The capsule's axis points at the node's centre: no side direction, so the
// side-line contact carries a zero normal.
TEST(ObbNodeVsCapsule, AxisThroughTheNodeCentreGivesAZeroSideNormal) {
  CapsuleAndNode t(2.0f, 0.5f, Vec3(1.2f, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &t.node, 1), 1u);
  int zeroNormals = 0;
  for (int i = 0; i < t.env().contactCount; ++i) {
    const Vec3& n = t.env().contactNormal[i];
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
      ++zeroNormals;
      expectContactAt(t.env(), i, Vec3(0, 0, 0), 0.0f, kContactBody, 1);
    }
  }
  // Only the node's -x face lies across the side line with both ends beyond its middle.
  EXPECT_EQ(zeroNormals, 1);
}

// A small node inside the cylinder: each of its 15 segments gives one contact
// at its midpoint with normal -e, and none crosses the wall or a cap.
TEST(ObbNodeVsCapsule, SegmentsInsideTheCylinder) {
  CapsuleAndNode t(4.0f, 1.0f, Vec3(0, 0.3f, 0), Vec3(0.1f, 0.1f, 0.1f));
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &t.node, 0), 1u);
  EXPECT_EQ(t.env().contactCount, 0);
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &t.node, 1), 1u);
  ASSERT_EQ(t.env().contactCount, kBoxSegmentCount);
  for (int s = 0; s < kBoxSegmentCount; ++s) {
    Vec3 mid(0, 0.3f, 0);
    for (int k = 0; k < 2; ++k) {
      const float* sign = boxPointSigns[boxSegments[s][k]];
      mid = Vec3(mid.x + 0.05f * sign[0], mid.y + 0.05f * sign[1], mid.z + 0.05f * sign[2]);
    }
    expectContactAt(t.env(), s, mid, 0.0f, kContactBody, 1);
    expectVec(t.env().contactNormal[s], Vec3(0, -1, 0), "-e");
  }
}

// A node over the capsule's top end: its mid-line along z crosses the wall
// beyond the capsule's length (no contact); its mid-line along x lies inside the
// cylinder and crosses the top cap inside the radius.
TEST(ObbNodeVsCapsule, WallBeyondTheLengthAndTheCap) {
  CapsuleAndNode t(2.0f, 0.5f, Vec3(1.3f, 0, 0), Vec3(0.4f, 0.8f, 0.8f));
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &t.node, 1), 1u);
  ASSERT_EQ(t.env().contactCount, 3);
  // The side line (axis towards the centre: zero normal), then the x mid-line
  // inside the cylinder (-e), then its crossing of the top cap (-w).
  expectContactAt(t.env(), 0, Vec3(0, 0, 0), 0.0f, kContactBody, 1);
  expectVec(t.env().contactNormal[0], Vec3(0, 0, 0), "side line");
  expectContactAt(t.env(), 1, Vec3(1.3f, 0, 0), 0.0f, kContactBody, 1);
  expectVec(t.env().contactNormal[1], Vec3(-1, 0, 0), "inside");
  expectContactAt(t.env(), 2, Vec3(1.0f, 0, 0), 0.0f, kContactBody, 1);
  expectVec(t.env().contactNormal[2], Vec3(-1, 0, 0), "top cap");
  // Apart along x: the separating axes end the test.
  t.node.centre = Vec3(1.5f, 0, 0);
  EXPECT_EQ(t.env().obbNodeVsCapsule(0, 1, &t.node, 1), 0u);
}

// Walks of a branch with two leaves, one over the capsule: the capsule-first walk
// keeps the node test's contacts, the tree-first walk turns them to the tree.
TEST(ObbTreeVsCapsule, WalksInBothOrders) {
  CapsuleAndNode t(4.0f, 1.0f, Vec3(0, 0, 0), Vec3(3, 3, 3));
  ObbNode near = boxNode(2, Vec3(0, 0.3f, 0), Vec3(0.1f, 0.1f, 0.1f));
  ObbNode far = boxNode(2, Vec3(0, 30, 0), Vec3(0.1f, 0.1f, 0.1f));
  ObbNode branch = boxNode(1, Vec3(0, 15, 0), Vec3(3, 16, 3));
  branch.children[1] = &near;
  branch.children[2] = &far;
  EnvPhysic& env = t.env();
  EXPECT_EQ(env.capsuleVsObbTree(0, 1, &branch, 1), 1u);
  const int32_t count = env.contactCount;
  ASSERT_EQ(count, kBoxSegmentCount);
  std::vector<Vec3> normals(env.contactNormal, env.contactNormal + count);
  EXPECT_EQ(env.obbTreeVsCapsule(1, 0, &branch, 1), 1u);
  ASSERT_EQ(env.contactCount, 2 * count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(env.contactOther[i], 1u);
    EXPECT_EQ(env.contactOther[count + i], 0u);
    EXPECT_EQ(env.contactNormal[count + i].y, 0.0f - normals[i].y);
  }
  // A linked leaf runs its own test and its successor's, both.
  ObbNode linked = boxNode(3, Vec3(0, 0.3f, 0), Vec3(0.1f, 0.1f, 0.1f));
  linked.children[1] = &near;
  env.contactCount = 0;
  EXPECT_EQ(env.capsuleVsObbTree(0, 1, &linked, 1), 1u);
  EXPECT_EQ(env.contactCount, 2 * kBoxSegmentCount);
  // A group whose box misses the capsule stops the walk.
  ObbNode group = boxNode(4, Vec3(0, 30, 0), Vec3(0.1f, 0.1f, 0.1f));
  group.children[1] = &linked;
  env.contactCount = 0;
  EXPECT_EQ(env.capsuleVsObbTree(0, 1, &group, 1), 0u);
  EXPECT_EQ(env.obbTreeVsCapsule(1, 0, &group, 1), 0u);
  EXPECT_EQ(env.contactCount, 0);
}

// Body 2: a sphere tree whose root (level 3, radius 2 at the origin) has a leaf
// over the capsule and one far from it; body 0: a capsule along x at (0, 1.2, 0).
struct TreeAndCapsule {
  SphereTree tree{};  // outlives the body that frees its nodes
  CollisionWorld w;

  explicit TreeAndCapsule(uint16_t secondChild = 1) {
    const SphereTreeNode nodes[3] = {
        collision_fixture::sphereNode(Vec3(0, 1.0f, 0), 0.5f, 1),
        collision_fixture::sphereNode(Vec3(0, -30.0f, 0), 0.5f, 1),
        collision_fixture::sphereNode(Vec3(0, 0, 0), 2.0f, 3, 0, secondChild),
    };
    makeSphereTreeBody(w.bodies[2], tree, Vec3(0, 0, 0), nodes, 3);
    makeCapsule(w.bodies[0], Vec3(0, 1.2f, 0), identityOrientation(), Vec3(1, 0, 0), 2.0f, 0.5f);
  }
  EnvPhysic& env() { return *w.env; }
};

TEST(SphereTreeVsCapsule, LevelsChooseBetweenTheSphereAndItsChildren) {
  struct Case {
    const char* name;
    uint32_t level;
    Vec3 sphere;  // the sphere the contact comes from
  };
  const Case cases[] = {
      {"root below the level: tested as one sphere", 4, {0, 0, 0}},
      {"root at the level: its touching child", 3, {0, 1.0f, 0}},
  };
  for (const Case& c : cases) {
    TreeAndCapsule t;
    t.env().sphereTreeLevel = c.level;
    const float radius = c.level == 4 ? 2.0f : 0.5f;
    ASSERT_EQ(t.env().capsuleVsSphere(0, 2, c.sphere.x, c.sphere.y, c.sphere.z, radius, 1), 1u);
    ASSERT_EQ(t.env().contactCount, 1);
    const Vec3 normal = t.env().contactNormal[0];
    const Vec3 point = t.env().contactPoint[0];
    t.env().contactCount = 0;
    EXPECT_EQ(t.env().sphereTreeVsCapsule(2, 0, 2, 0), 1u) << c.name;
    EXPECT_EQ(t.env().contactCount, 0) << c.name;
    EXPECT_EQ(t.env().sphereTreeVsCapsule(2, 0, 2, 1), 1u) << c.name;
    ASSERT_EQ(t.env().contactCount, 1) << c.name;
    EXPECT_EQ(t.env().contactNormal[0].y, 0.0f - normal.y) << c.name;
    EXPECT_EQ(t.env().contactPoint[0].y, point.y) << c.name;
    EXPECT_EQ(t.env().contactOther[0], 0u) << c.name;
  }
  // The root's overlap test gates the children: a root moved off the capsule
  // hides the child that still touches it.
  TreeAndCapsule t;
  t.tree.nodes[2].centre = Vec3(0, -10, 0);
  EXPECT_EQ(t.env().sphereTreeVsCapsule(2, 0, 2, 1), 0u);
  EXPECT_EQ(t.env().contactCount, 0);
}

TEST(SphereTreeVsCapsule, PresentChildrenAllMissingGiveZero) {
  for (const uint16_t second : {static_cast<uint16_t>(1), kNoSphereChild}) {
    TreeAndCapsule t(second);
    t.tree.nodes[0].centre = Vec3(0, -30, 0);  // the first child misses too
    for (uint32_t mode : {0u, 1u}) {
      EXPECT_EQ(t.env().sphereTreeVsCapsule(2, 0, 2, mode), 0u);
      EXPECT_EQ(t.env().contactCount, 0);
    }
  }
}

// The mirrored tests in mode 0 append nothing and leave earlier entries alone.
TEST(MirroredPairTests, ModeZeroLeavesTheListAlone) {
  TreeAndCapsule t;
  EnvPhysic& env = t.env();
  makeObbBody(t.w.bodies[1], Vec3(0, 1.2f, 0), identityOrientation(), Vec3(0, 0, 0),
              Vec3(0.5f, 0.5f, 0.5f));
  env.contactCount = 1;
  env.contactNormal[0] = Vec3(1, 2, 3);
  env.contactOther[0] = 9;
  EXPECT_EQ(env.sphereTreeNodeVsCapsule(2, 0, 0, 1.0f, 0, 0.5f, 0), 1u);
  EXPECT_EQ(env.obbChainVsCapsule(1, 0, t.w.bodies[1].obbTree, 0), 1u);
  EXPECT_EQ(env.collideSphereTreeObbTree(2, 1, 2, t.w.bodies[1].obbTree, 0), 1u);
  EXPECT_EQ(env.contactCount, 1);
  EXPECT_EQ(env.contactNormal[0].z, 3.0f);
  EXPECT_EQ(env.contactOther[0], 9u);
}

// OBB tree against sphere tree: the root's kind picks the walk; the sphere tree
// first turns every contact the walk appended.
TEST(CollideObbTreeSphereTree, KindsAndTheMirroredOrder) {
  TreeAndCapsule t;
  EnvPhysic& env = t.env();
  makeObbBody(t.w.bodies[1], Vec3(0, 1.6f, 0), identityOrientation(), Vec3(0, 0, 0),
              Vec3(0.5f, 0.5f, 0.5f));
  ObbNode* root = t.w.bodies[1].obbTree;
  EXPECT_EQ(env.collideObbTreeSphereTree(1, 2, root, 2, 1), 1u);
  const int32_t count = env.contactCount;
  ASSERT_GT(count, 0);
  EXPECT_EQ(env.collideSphereTreeObbTree(2, 1, 2, root, 1), 1u);
  ASSERT_EQ(env.contactCount, 2 * count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(env.contactOther[i], 2u);
    EXPECT_EQ(env.contactOther[count + i], 1u);
    EXPECT_EQ(env.contactNormal[count + i].x, 0.0f - env.contactNormal[i].x);
    EXPECT_EQ(env.contactNormal[count + i].y, 0.0f - env.contactNormal[i].y);
    EXPECT_EQ(env.contactPoint[count + i].y, env.contactPoint[i].y);
  }
  // A linked leaf as the root is reached only through its group: nothing runs.
  root->kind = 3;
  env.contactCount = 0;
  EXPECT_EQ(env.collideObbTreeSphereTree(1, 2, root, 2, 1), 0u);
  EXPECT_EQ(env.collideSphereTreeObbTree(2, 1, 2, root, 1), 0u);
  EXPECT_EQ(env.contactCount, 0);
}

}  // namespace
}  // namespace kro
