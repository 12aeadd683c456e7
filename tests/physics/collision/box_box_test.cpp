#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

constexpr float kQuarter = 0.78539819f;  // 45 degrees

// Body 0 carries node A (or is box A), body 1 node B (or box B); each body is
// placed, its node or box has the given half extents around the body position.
struct TwoBoxes {
  CollisionWorld w;
  ObbNode nodeA{};
  ObbNode nodeB{};

  TwoBoxes(const Vec3& posA, const Quaternion& qA, const Vec3& halfA, const Vec3& posB,
           const Quaternion& qB, const Vec3& halfB) {
    makeBox(w.bodies[0], posA, qA, halfA);
    makeBox(w.bodies[1], posB, qB, halfB);
    nodeA = boxNode(2, Vec3(0, 0, 0), halfA);
    nodeB = boxNode(2, Vec3(0, 0, 0), halfB);
  }
  EnvPhysic& env() { return *w.env; }
  uint32_t nodes(uint32_t mode) { return env().obbNodeVsObbNode(0, 1, &nodeA, &nodeB, mode); }
  uint32_t nodeBox(uint32_t mode) { return env().obbNodeVsBox(0, 1, &nodeA, mode); }
  uint32_t bodies(uint32_t mode) { return env().collideBoxBox(0, 1, mode); }
};

// A turned 45 degrees about x (an edge on top), B turned 45 degrees about z (an
// edge below) 3 above it: apart only along y, the cross of the two edge directions.
TwoBoxes edgeEdgeApart() {
  return TwoBoxes(Vec3(0, 0, 0), turn(1, 0, 0, kQuarter), Vec3(1, 1, 1), Vec3(0, 3, 0),
                  turn(0, 0, 1, kQuarter), Vec3(1, 1, 1));
}

TEST(BoxBoxTests, ApartOnlyAlongAnEdgeEdgeAxis) {
  TwoBoxes t = edgeEdgeApart();
  t.env().leastDepth = -1.0f;
  EXPECT_EQ(t.nodes(0), 1u);
  EXPECT_GT(t.env().leastDepth, 0.0f);  // two leaves record
  EXPECT_EQ(t.nodes(1), 0u);
  EXPECT_EQ(t.nodeBox(0), 1u);
  EXPECT_EQ(t.nodeBox(1), 0u);
  EXPECT_EQ(t.bodies(0), 1u);
  EXPECT_EQ(t.bodies(1), 0u);
  EXPECT_EQ(t.env().contactCount, 0);
}

TEST(BoxBoxTests, MarginBandBetweenParallelFaces) {
  struct Case {
    float x;
    uint32_t nodes, bodies;
  };
  // Faces 0.015 apart are within the two margins; 0.025 apart are not.
  const Case cases[] = {{2.015f, 1, 0}, {2.025f, 0, 0}, {1.99f, 1, 1}};
  for (const Case& c : cases) {
    TwoBoxes t(Vec3(0, 0, 0), identityOrientation(), Vec3(1, 1, 1), Vec3(c.x, 0, 0),
               identityOrientation(), Vec3(1, 1, 1));
    EXPECT_EQ(t.nodes(0), c.nodes) << c.x;
    EXPECT_EQ(t.nodeBox(0), c.nodes) << c.x;
    EXPECT_EQ(t.bodies(0), c.bodies) << c.x;
  }
}

TEST(ObbNodeVsObbNode, RecordOfLeavesOnly) {
  struct Case {
    uint8_t kindA, kindB;
    bool writes;
  };
  const Case cases[] = {{2, 2, true}, {3, 2, true}, {2, 3, true}, {1, 2, false},
                        {2, 4, false}, {4, 4, false}, {1, 1, false}};
  for (const Case& c : cases) {
    for (uint32_t mode : {0u, 1u}) {
      TwoBoxes t(Vec3(0, 0, 0), identityOrientation(), Vec3(1, 1, 1), Vec3(1.5f, 0.2f, 0),
                 identityOrientation(), Vec3(1, 1, 1));
      t.nodeA.kind = c.kindA;
      t.nodeB.kind = c.kindB;
      t.env().leastDepth = -1.0f;
      t.env().leastAxis2 = Vec3(5, 5, 5);
      EXPECT_EQ(t.nodes(mode), 1u);
      if (c.writes) {
        EXPECT_NEAR(t.env().leastDepth, 2.02f - 1.5f, 1e-6f);
        EXPECT_EQ(t.env().leastAxis.x, 1.0f);
        EXPECT_EQ(t.env().leastAxis1.x, 1.0f);
        EXPECT_EQ(t.env().leastAxis2.x, -1.0f);
      } else {
        EXPECT_EQ(t.env().leastDepth, -1.0f);
        EXPECT_EQ(t.env().leastAxis2.x, 5.0f);
      }
    }
  }
}

TEST(ObbNodeVsObbNode, CoincidentCentresRecordZero) {
  TwoBoxes t(Vec3(1, 2, 3), identityOrientation(), Vec3(1, 1, 1), Vec3(1, 2, 3),
             turn(0, 1, 0, 0.3f), Vec3(0.5f, 0.5f, 0.5f));
  t.env().leastDepth = -1.0f;
  t.env().leastAxis = Vec3(5, 5, 5);
  EXPECT_EQ(t.nodes(0), 1u);
  EXPECT_EQ(t.env().leastDepth, 0.0f);
  EXPECT_EQ(t.env().leastAxis.lengthSquared(), 0.0f);
  EXPECT_EQ(t.env().leastAxis1.lengthSquared(), 0.0f);
  EXPECT_EQ(t.env().leastAxis2.lengthSquared(), 0.0f);
}

TEST(ObbNodeVsObbNode, SmallBoxInsideALargeOne) {
  struct Case {
    const char* name;
    bool smallIsA;
    Vec3 smallAt;
    int contacts;
  };
  const Case cases[] = {
      {"A inside B, off the centre lines", true, {0.5f, 0.5f, 0.5f}, 0},
      {"A inside B, on B's x line", true, {0.5f, 0, 0}, 2},
      {"B inside A, off the centre lines", false, {0.5f, 0.5f, 0.5f}, 0},
      {"B inside A, on A's x line", false, {0.5f, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    const Vec3 small(0.2f, 0.2f, 0.2f);
    const Vec3 large(2, 2, 2);
    TwoBoxes t(c.smallIsA ? c.smallAt : Vec3(0, 0, 0), identityOrientation(),
               c.smallIsA ? small : large, c.smallIsA ? Vec3(0, 0, 0) : c.smallAt,
               identityOrientation(), c.smallIsA ? large : small);
    EXPECT_EQ(t.nodes(0), 1u) << c.name;
    EXPECT_EQ(t.nodes(1), c.contacts > 0 ? 1u : 0u) << c.name;
    ASSERT_EQ(t.env().contactCount, c.contacts) << c.name;
    for (int i = 0; i < c.contacts; ++i) {
      const Vec3& p = t.env().contactPoint[i];
      const Vec3& n = t.env().contactNormal[i];
      // The x line crosses the small box's faces at x = 0.5 -+ 0.21; A's inward
      // normal or B's outward normal, both pointing from B towards A.
      EXPECT_NEAR(absFloat(p.x - 0.5f), 0.21f, 1e-6f) << c.name;
      const float outward = p.x > 0.5f ? 1.0f : -1.0f;
      EXPECT_EQ(n.x, c.smallIsA ? -outward : outward) << c.name;
      EXPECT_EQ(t.env().contactOther[i], 1u);
    }
  }
}

TEST(BoxBoxTests, BoxRestingFlatOnALargerBox) {
  // A (half 0.5) rests on B's top face (y 2), 0.005 into the margin band.
  TwoBoxes t(Vec3(0, 2.495f, 0), identityOrientation(), Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 0, 0),
             identityOrientation(), Vec3(2, 2, 2));
  // Node against node: A's four vertical edges and its y line cross B's top face.
  EXPECT_EQ(t.nodes(1), 1u);
  ASSERT_EQ(t.env().contactCount, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t.env().contactNormal[i].y, 1.0f);
    EXPECT_NEAR(t.env().contactPoint[i].y, 2.01f, 1e-6f);
  }
  // Node against box: the same from pass 1, then B's y line through A's bottom face.
  t.env().contactCount = 0;
  EXPECT_EQ(t.nodeBox(1), 1u);
  ASSERT_EQ(t.env().contactCount, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.env().contactNormal[i].y, 1.0f) << i;
  EXPECT_NEAR(t.env().contactPoint[5].y, 2.495f - 0.51f, 1e-6f);
  // Overhanging B's edge: crossings of B's top plane outside its face are no contacts.
  TwoBoxes over(Vec3(1.9f, 2.495f, 0), identityOrientation(), Vec3(0.5f, 0.5f, 0.5f),
                Vec3(0, 0, 0), identityOrientation(), Vec3(2, 2, 2));
  EXPECT_EQ(over.nodes(1), 1u);
  for (int i = 0; i < over.env().contactCount; ++i) {
    const bool onTopFace = over.env().contactNormal[i].y == 1.0f;
    EXPECT_TRUE(!onTopFace || over.env().contactPoint[i].x < 2.0f) << i;
  }
}

TEST(CollideBoxBox, BothPassesInOrder) {
  // A, long in z and turned 45 degrees about z, pushed edge first into B's top face:
  // A's segments cross B's top face, and B's top edges cross A's lower faces.
  TwoBoxes t(Vec3(0, 2.6f, 0), turn(0, 0, 1, kQuarter), Vec3(0.5f, 0.5f, 2), Vec3(0, 0, 0),
             identityOrientation(), Vec3(2, 2, 1));
  EXPECT_EQ(t.bodies(1), 1u);
  const EnvPhysic& env = t.env();
  ASSERT_GT(env.contactCount, 0);
  // B's faces give axis-aligned normals, A's turned faces diagonal ones.
  const auto diagonal = [&](int i) { return absFloat(env.contactNormal[i].x) > 0.5f; };
  int fromB = 0;
  while (fromB < env.contactCount && !diagonal(fromB)) ++fromB;
  EXPECT_GT(fromB, 0);
  EXPECT_LT(fromB, env.contactCount);
  for (int i = fromB; i < env.contactCount; ++i) {
    EXPECT_TRUE(diagonal(i)) << i;
    EXPECT_NEAR(env.contactNormal[i].y, std::sqrt(0.5f), 1e-6f) << i;  // A's inward normals
    EXPECT_LE(env.contactPoint[i].y, 2.0f) << i;  // B's segments
  }
}

TEST(CollideBoxBox, BoundingSpheresJustTouching) {
  TwoBoxes t(Vec3(0, 0, 0), identityOrientation(), Vec3(1, 1, 1), Vec3(0, 0, 0),
             identityOrientation(), Vec3(1, 1, 1));
  t.w.bodies[0].boundingRadius = 1.5f;
  t.w.bodies[1].boundingRadius = 0.5f;
  place(t.w.bodies[1], Vec3(2, 0, 0), identityOrientation());  // the boxes overlap
  EXPECT_EQ(t.bodies(0), 0u);
}

// Room for 10 and a call that finds many more: the list ends exactly at its last
// entry, the arrays after it are untouched, and the call reports the touch.
TEST(BoxBoxTests, FullListStopsAtTheLastEntry) {
  TwoBoxes probe(Vec3(0, 0, 0), turn(1, 1, 0, 0.6f), Vec3(1, 1, 1), Vec3(0.3f, 0.2f, 0.1f),
                 turn(0, 1, 1, 0.9f), Vec3(1, 1, 1));
  ASSERT_EQ(probe.nodeBox(1), 1u);
  const int32_t wanted = probe.env().contactCount;
  EXPECT_GT(wanted, 10);
  TwoBoxes t(Vec3(0, 0, 0), turn(1, 1, 0, 0.6f), Vec3(1, 1, 1), Vec3(0.3f, 0.2f, 0.1f),
             turn(0, 1, 1, 0.9f), Vec3(1, 1, 1));
  EnvPhysic& env = t.env();
  for (int i = 0; i < 4; ++i) env.contactPoint[i] = Vec3(42, 42, 42);
  env.contactCount = kMaxContacts - 10;
  EXPECT_EQ(t.nodeBox(1), 1u);
  EXPECT_EQ(env.contactCount, kMaxContacts);
  EXPECT_EQ(t.nodes(1), 1u);
  EXPECT_EQ(t.bodies(1), 1u);
  EXPECT_EQ(env.contactCount, kMaxContacts);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(env.contactPoint[i].x, 42.0f);
}

}  // namespace
}  // namespace kro
