#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

// Bodies 0 and 1 at the origin, unturned: node boxes are world boxes.
struct Trees {
  CollisionWorld w;
  Trees() {
    place(w.bodies[0], Vec3(0, 0, 0), identityOrientation());
    place(w.bodies[1], Vec3(0, 0, 0), identityOrientation());
  }
  EnvPhysic& env() { return *w.env; }
};

ObbNode leaf(float x, float y) { return boxNode(2, Vec3(x, y, 0), Vec3(0.5f, 0.5f, 0.5f)); }

ObbNode branch(ObbNode* first, ObbNode* second) {
  ObbNode node = boxNode(1, Vec3(0, 0, 0), Vec3(3, 3, 3));
  node.children[1] = first;
  node.children[2] = second;
  return node;
}

TEST(CollideObbTrees, TwoBranchesDescendAFirstAndKeepTheLastRecord) {
  // A's children at x -1 and +1; B's first child at x +1, its second at x -1, a
  // little apart in y: only the crossed pairs (A1, B2) and (A2, B1) touch.
  Trees t;
  ObbNode a1 = leaf(-1, 0), a2 = leaf(1, 0), b1 = leaf(1, 0.9f), b2 = leaf(-1, 0.95f);
  ObbNode rootA = branch(&a1, &a2), rootB = branch(&b1, &b2);
  EXPECT_EQ(t.env().collideObbTrees(0, 1, &rootA, &rootB, 1, 0), 1u);
  ASSERT_GT(t.env().contactCount, 1);
  // A1 against B1 and B2 comes before A2: the first contacts lie at x -1.
  EXPECT_LT(t.env().contactPoint[0].x, 0.0f);
  EXPECT_GT(t.env().contactPoint[t.env().contactCount - 1].x, 0.0f);
  // The last touching pair (A2, B1) wrote the record, not the shallower (A1, B2).
  EXPECT_NEAR(t.env().leastDepth, 1.02f - 0.9f, 1e-6f);
  t.env().contactCount = 0;
  EXPECT_EQ(t.env().collideObbTrees(0, 1, &rootA, &rootB, 0, 0), 1u);
  EXPECT_EQ(t.env().contactCount, 0);
}

TEST(CollideObbTrees, KindsChooseTheWalk) {
  Trees t;
  ObbNode a = leaf(0, 0), b = leaf(0, 0.9f), far = leaf(5, 0);
  ObbNode linked = a;
  linked.kind = 3;
  ObbNode rootB = branch(&far, &b);
  ObbNode halfBranch = branch(nullptr, &b);
  struct Case {
    const char* name;
    const ObbNode* nodeA;
    const ObbNode* nodeB;
    uint32_t result;
  };
  const Case cases[] = {
      {"two leaves", &a, &b, 1},
      {"leaf against a branch descends B", &a, &rootB, 1},
      {"a root of kind 3", &linked, &b, 0},
      {"against a root of kind 3", &a, &linked, 0},
      {"a branch missing a child", &a, &halfBranch, 1},
      {"leaves apart", &a, &far, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.env().collideObbTrees(0, 1, c.nodeA, c.nodeB, 1, 0), c.result) << c.name;
  }
}

// Group members m1 (at x 5, apart) and m2, m3 (both at height y, touching a
// leaf at the origin when y is 0.9): the walk stops at m2.
struct Group {
  ObbNode m1, m2, m3;
  ObbNode group = boxNode(4, Vec3(0, 0, 0), Vec3(6, 6, 6));
  explicit Group(float y = 0.9f) : m1(leaf(5, 0)), m2(leaf(0, y)), m3(leaf(0, y)) {
    m1.kind = 3;
    m1.children[1] = &m2;
    m2.kind = 3;
    m2.children[1] = &m3;
    group.children[1] = &m1;
  }
};

TEST(CollideObbTrees, GroupsStopAtTheFirstTouchingMember) {
  Trees t;
  Group g;
  ObbNode a = leaf(0, 0);
  // Contacts of m2 only: run m2 alone for the count.
  Trees alone;
  ObbNode m2Leaf = g.m2;
  m2Leaf.kind = 2;
  alone.env().obbNodeVsObbNode(0, 1, &a, &m2Leaf, 1);
  const int32_t perMember = alone.env().contactCount;
  ASSERT_GT(perMember, 0);
  EXPECT_EQ(t.env().collideObbTrees(0, 1, &a, &g.group, 1, 0), 1u);
  EXPECT_EQ(t.env().contactCount, perMember);
  t.env().contactCount = 0;
  EXPECT_EQ(t.env().collideObbTrees(1, 0, &g.group, &a, 1, 0), 1u);
  EXPECT_EQ(t.env().contactCount, perMember);
  Group other(0.0f);
  t.env().contactCount = 0;
  EXPECT_EQ(t.env().collideObbTrees(0, 1, &g.group, &other.group, 1, 0), 1u);
  EXPECT_GT(t.env().contactCount, 0);
  // A member list without its kind-2 end stops at the missing link.
  Group broken;
  broken.m2.children[1] = nullptr;
  broken.m1.children[1] = nullptr;
  EXPECT_EQ(t.env().collideObbTrees(0, 1, &a, &broken.group, 1, 0), 0u);
}

TEST(TreeAgainstBody, MirroredWalksTurnEachContactOnceAndNameB) {
  // Body 1 carries the tree (a group of three members); body 0 is the box or sphere.
  for (const bool sphere : {false, true}) {
    Trees direct;
    Trees mirrored;
    Group g;
    for (Trees* t : {&direct, &mirrored}) {
      if (sphere) {
        makeSphere(t->w.bodies[0], Vec3(0, 1.85f, 0), 0.6f);
      } else {
        makeBox(t->w.bodies[0], Vec3(0, 1.85f, 0), identityOrientation(), Vec3(0.5f, 0.5f, 0.5f));
      }
    }
    // Direct: the tree is body 1's, walked as body A against body 0.
    const uint32_t rd = sphere ? direct.env().obbTreeVsSphere(1, 0, &g.group, 1)
                               : direct.env().obbTreeVsBox(1, 0, &g.group, 1);
    const uint32_t rm = sphere ? mirrored.env().sphereVsObbTree(0, 1, &g.group, 1)
                               : mirrored.env().boxVsObbTree(0, 1, &g.group, 1);
    EXPECT_EQ(rd, 1u);
    EXPECT_EQ(rm, 1u);
    const EnvPhysic& d = direct.env();
    const EnvPhysic& m = mirrored.env();
    ASSERT_EQ(d.contactCount, m.contactCount);
    ASSERT_GT(m.contactCount, 0);
    for (int i = 0; i < m.contactCount; ++i) {
      EXPECT_EQ(m.contactNormal[i].x, -d.contactNormal[i].x) << i;
      EXPECT_EQ(m.contactNormal[i].y, -d.contactNormal[i].y) << i;
      EXPECT_EQ(m.contactPoint[i].y, d.contactPoint[i].y) << i;
      EXPECT_EQ(d.contactOther[i], 0u);
      EXPECT_EQ(m.contactOther[i], 1u) << i;  // the caller's B, not itself
    }
    mirrored.env().contactCount = 0;
    const uint32_t r0 = sphere ? mirrored.env().sphereVsObbTree(0, 1, &g.group, 0)
                               : mirrored.env().boxVsObbTree(0, 1, &g.group, 0);
    EXPECT_EQ(r0, 1u);
    EXPECT_EQ(mirrored.env().contactCount, 0);
  }
}

}  // namespace
}  // namespace kro
