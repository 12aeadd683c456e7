#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

// The trees outlive the bodies that free their nodes.
struct TreeWorld {
  SphereTree treeA{};
  SphereTree treeB{};
  CollisionWorld w;
  EnvPhysic& env() { return *w.env; }
};

// Root (level 3) over two leaves (level 0) at x -1 and +1, radius 0.5.
const SphereTreeNode kTwoLeaves[3] = {
    sphereNode(Vec3(-1, 0, 0), 0.5f, 0), sphereNode(Vec3(1, 0, 0), 0.5f, 0),
    sphereNode(Vec3(0, 0, 0), 1.6f, 3, 0, 1)};

TEST(SphereTreeVsSphereTree, SidesAlternateAndLevelsDecideLeaves) {
  // B's leaves at x +1 and -1 (swapped), 0.9 above A's: only the crossed pairs
  // (A0, B1) and (A1, B0) touch. Splitting A first visits (A0, B1) before (A1, B0).
  const SphereTreeNode b[3] = {sphereNode(Vec3(1, 0.9f, 0), 0.5f, 0),
                               sphereNode(Vec3(-1, 0.9f, 0), 0.5f, 0),
                               sphereNode(Vec3(0, 0.9f, 0), 1.6f, 3, 0, 1)};
  TreeWorld t;
  makeSphereTreeBody(t.w.bodies[0], t.treeA, Vec3(0, 0, 0), kTwoLeaves, 3);
  makeSphereTreeBody(t.w.bodies[1], t.treeB, Vec3(0, 0, 0), b, 3);
  t.env().leastDepth = 5.0f;
  EXPECT_EQ(t.env().sphereTreeVsSphereTree(0, 1, 2, 2, 1, 0), 1u);
  EXPECT_EQ(t.env().leastDepth, 0.0f);  // cleared at depth 0
  ASSERT_EQ(t.env().contactCount, 2);
  EXPECT_LT(t.env().contactPoint[0].x, 0.0f);
  EXPECT_GT(t.env().contactPoint[1].x, 0.0f);
  // Threshold 0: no level is below it, so no leaf test runs.
  t.env().contactCount = 0;
  t.env().sphereTreeLevel = 0;
  EXPECT_EQ(t.env().sphereTreeVsSphereTree(0, 1, 2, 2, 1, 0), 0u);
  EXPECT_EQ(t.env().contactCount, 0);
  // Threshold 4: the roots are leaves, one test of the two root spheres.
  t.env().sphereTreeLevel = 4;
  EXPECT_EQ(t.env().sphereTreeVsSphereTree(0, 1, 2, 2, 1, 0), 1u);
  EXPECT_EQ(t.env().contactCount, 1);
}

TEST(SphereTreeWalks, MissingAndOutOfRangeChildren) {
  struct Case {
    const char* name;
    uint16_t c0, c1, c2;
    uint32_t result;
  };
  // Node 0 touches the sphere body, node 1 does not.
  const Case cases[] = {
      {"only child 2", kNoSphereChild, kNoSphereChild, 0, 1},
      {"no children", kNoSphereChild, kNoSphereChild, kNoSphereChild, 0},
      {"index 40000 of a 3-node tree", 40000, kNoSphereChild, 1, 0},
      {"touching child after a missing one", 40000, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const SphereTreeNode nodes[3] = {sphereNode(Vec3(0, 0, 0), 0.5f, 0),
                                     sphereNode(Vec3(5, 0, 0), 0.5f, 0),
                                     sphereNode(Vec3(2, 0, 0), 4.0f, 3, c.c0, c.c1, c.c2)};
    TreeWorld t;
    makeSphereTreeBody(t.w.bodies[0], t.treeA, Vec3(0, 0, 0), nodes, 3);
    makeSphere(t.w.bodies[1], Vec3(0, 0.8f, 0), 0.5f);
    EXPECT_EQ(t.env().sphereTreeVsSphere(0, 1, 2, 1), c.result) << c.name;
    EXPECT_EQ(t.env().sphereVsSphereTree(1, 0, 2, 1), c.result) << c.name;
    EXPECT_EQ(t.env().contactCount, 2 * static_cast<int32_t>(c.result)) << c.name;
  }
}

// A tree of 40,001 nodes: the root's child index 39,999 is read as an unsigned
// index, not as -25,537 before the array.
TEST(SphereTreeWalks, ChildIndicesAboveSignedRange) {
  constexpr uint32_t kCount = 40001;
  SphereTreeNode* nodes =
      static_cast<SphereTreeNode*>(std::calloc(kCount, sizeof(SphereTreeNode)));
  for (uint32_t i = 0; i < kCount; ++i) nodes[i] = sphereNode(Vec3(9, 9, 9), 0.1f, 0);
  nodes[39999] = sphereNode(Vec3(0, 0, 0), 0.5f, 0);
  nodes[kCount - 1] = sphereNode(Vec3(0, 0, 0), 1.0f, 3, 39999);
  TreeWorld t;
  makeSphereTreeBody(t.w.bodies[0], t.treeA, Vec3(0, 0, 0), nodes, kCount);
  std::free(nodes);
  makeSphere(t.w.bodies[1], Vec3(0, 0.8f, 0), 0.5f);
  EXPECT_EQ(t.env().sphereTreeVsSphere(0, 1, kCount - 1, 1), 1u);
  EXPECT_EQ(t.env().contactCount, 1);
}

TEST(SphereTreeWalks, ObbWalksOverASphereTree) {
  TreeWorld t;
  place(t.w.bodies[0], Vec3(0, 0, 0), identityOrientation());
  // Level 1 marks the leaves of the OBB walks.
  const SphereTreeNode nodes[3] = {sphereNode(Vec3(-1, 0, 0), 0.5f, 1),
                                   sphereNode(Vec3(1, 0, 0), 0.5f, 1),
                                   sphereNode(Vec3(0, 0, 0), 1.6f, 3, 0, 1)};
  makeSphereTreeBody(t.w.bodies[1], t.treeB, Vec3(0, 0.95f, 0), nodes, 3);
  ObbNode member = boxNode(2, Vec3(1, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  ObbNode group = boxNode(4, Vec3(0, 0, 0), Vec3(2, 0.5f, 0.5f));
  group.children[1] = &member;
  ObbNode missGroup = group;
  missGroup.centre = Vec3(0, -3, 0);  // its own box misses: no member is tested
  ObbNode branch = boxNode(1, Vec3(0, 0, 0), Vec3(2, 0.5f, 0.5f));
  branch.children[2] = &member;  // first link missing
  struct Case {
    const char* name;
    int which;
    const ObbNode* node;
    uint32_t result;
  };
  const Case cases[] = {
      {"node", 0, &member, 1}, {"group", 1, &group, 1}, {"group missing", 1, &missGroup, 0},
      {"tree", 2, &branch, 1}, {"leaf as tree", 2, &member, 1},
  };
  for (const Case& c : cases) {
    t.env().contactCount = 0;
    uint32_t r = 0;
    if (c.which == 0) r = t.env().obbNodeVsSphereTree(0, 1, c.node, 2, 1);
    if (c.which == 1) r = t.env().obbGroupVsSphereTree(0, 1, c.node, 2, 1);
    if (c.which == 2) r = t.env().obbTreeVsSphereTree(0, 1, c.node, 2, 1);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(t.env().contactCount > 0, c.result == 1) << c.name;
    for (int i = 0; i < t.env().contactCount; ++i) EXPECT_EQ(t.env().contactOther[i], 1u);
  }
}

TEST(SphereTreeWalks, TrianglePlaneAndCapsule) {
  TreeWorld t;
  const SphereTreeNode nodes[3] = {sphereNode(Vec3(-1, 0, 0), 0.5f, 1),
                                   sphereNode(Vec3(1, 0, 0), 0.5f, 1),
                                   sphereNode(Vec3(0, 0, 0), 1.6f, 3, 0, 1)};
  makeSphereTreeBody(t.w.bodies[0], t.treeA, Vec3(0, 0, 0.45f), nodes, 3);
  TriangleMesh mesh(1);
  const MeshFace* face = mesh.set(0, Vec3(-3, -3, 0), Vec3(0, 4, 0), Vec3(3, -3, 0), 1u << 14);
  EXPECT_EQ(t.env().sphereTreeVsTriangle(0, 2, face, 1), 1u);
  EXPECT_EQ(t.env().contactCount, 2);  // both leaves sunk 0.05 into the face
  t.w.setPlane(0, 0, 0, 1, 0);
  t.env().contactCount = 0;
  EXPECT_EQ(t.env().sphereTreeVsPlane(0, 2, 0, 1), 1u);
  EXPECT_EQ(t.env().contactCount, 2);
  t.w.setPlane(1, 0, 0, 1, 5);  // the root is far above this plane
  EXPECT_EQ(t.env().sphereTreeVsPlane(0, 2, 1, 1), 0u);
  makeCapsule(t.w.bodies[1], Vec3(1, 0, 1.2f), identityOrientation(), Vec3(1, 0, 0), 1.0f, 0.3f);
  t.env().contactCount = 0;
  t.env().sphereTreeLevel = 2;
  EXPECT_EQ(t.env().capsuleVsSphereTree(1, 0, 2, 1), 1u);
  EXPECT_EQ(t.env().contactCount, 1);  // only the leaf at x +1 reaches the capsule
  EXPECT_EQ(t.env().contactOther[0], 0u);
}

}  // namespace
}  // namespace kro
