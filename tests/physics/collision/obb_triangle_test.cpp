#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

constexpr uint32_t kObbTriangleTag = 5u << 14;

// The inflated half extent of the unit-half box nodes below.
float inflated() { return 0.5f + contactMargin; }

// Face 0: a large triangle in z = 0 (normal +z) whose edge 2 runs along
// y = inflated(); face 1: a small triangle around the origin. Body 0 carries the
// box nodes; edges of a body mesh come from `edges`.
struct ObbTriangleScene {
  CollisionWorld w;
  TriangleMesh fixed{2};
  TriangleMesh edges{1};
  const float e = inflated();
  MeshFace* large = fixed.set(0, Vec3(-3, e, 0), Vec3(0, e + 7, 0), Vec3(3, e, 0), kObbTriangleTag);
  MeshFace* small = fixed.set(1, Vec3(-0.1f, -0.1f, 0), Vec3(0, 0.1f, 0), Vec3(0.1f, -0.1f, 0), kObbTriangleTag);
  ObbNode node = boxNode(2, Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));

  explicit ObbTriangleScene(const Vec3& bodyAt) { place(w.bodies[0], bodyAt, identityOrientation()); }
  EnvPhysic& env() { return *w.env; }
  uint32_t edge(const Vec3& p, const Vec3& q, uint32_t mode) {
    edges.set(0, p, q, Vec3(9, 9, 9), 0);
    return env().meshEdgeVsTriangle(&edges.mesh, 0, 1, large, kContactTriangle, kObbTriangleTag, mode);
  }
};

TEST(MeshEdgeVsTriangle, Cases) {
  const float e = inflated();
  struct Case {
    const char* name;
    Vec3 p, q;
    uint32_t result;
    float depth;
  };
  const Case cases[] = {
      {"from s = 0.3 to s = -0.1", {0, 2, 0.3f}, {0, 2, -0.1f}, 1, 0.1f},
      {"one end on the plane", {0, 2, 0.3f}, {0, 2, 0.0f}, 0, 0},
      {"that end a hair behind", {0, 2, 0.3f}, {0, 2, -1e-6f}, 1, 1e-6f},
      {"crossing on a triangle edge", {0, e, 0.3f}, {0, e, -0.1f}, 1, 0.1f},
      {"crossing outside", {0, e - 0.01f, 0.3f}, {0, e - 0.01f, -0.1f}, 0, 0},
  };
  for (const Case& c : cases) {
    ObbTriangleScene s(Vec3(0, 0, 0));
    EXPECT_EQ(s.edge(c.p, c.q, 0), c.result) << c.name;
    EXPECT_EQ(s.env().contactCount, 0) << c.name;
    EXPECT_EQ(s.edge(c.p, c.q, 1), c.result) << c.name;
    ASSERT_EQ(s.env().contactCount, static_cast<int32_t>(c.result)) << c.name;
    if (c.result == 0) continue;
    EXPECT_NEAR(s.env().contactDepth[0], c.depth, 1e-7f) << c.name;
    EXPECT_NEAR(s.env().contactPoint[0].z, 0.0f, 1e-7f) << c.name;
    EXPECT_EQ(s.env().contactNormal[0].z, 1.0f);
    EXPECT_EQ(s.env().contactKind[0], static_cast<uint32_t>(kContactTriangle));
    EXPECT_EQ(s.env().contactOther[0], kObbTriangleTag);
  }
}

// flat and real: the masks the fixed-object dispatcher gives, edges shared
// with a face in the plane and real edges of the surface (none by default).
TEST(ObbNodeVsTriangle, Cases) {
  const float e = inflated();
  constexpr uint8_t kEdge2 = 1u << 2;
  constexpr uint8_t kAllEdges = 7u;
  const Quaternion diamond = turn(0, 1, 0, 0.78539816f);  // a quarter turn's half about y
  // That box's bottom ridge along y lies the inflated half diagonal below its centre.
  const float ridge = e * std::sqrt(2.0f) - 0.5f;
  struct Case {
    const char* name;
    Vec3 bodyAt;
    bool small;
    uint32_t result;
    int contacts;
    float depth;
    uint8_t flat;
    uint8_t real;
    Quaternion orientation;
  };
  const Quaternion upright = identityOrientation();
  const Case cases[] = {
      // The box clears the face by 0.005: only its inflated edges reach it.
      {"through the margin only", {0, 2, 0.505f}, false, 1, 4, 0.005f, 0, 0, upright},
      {"sunk 0.1", {0, 2, 0.4f}, false, 1, 4, 0.11f, 0, 0, upright},
      // Two vertical edges cross on the triangle's edge: outside for the box
      // test, unless that edge is shared with a face in the plane.
      {"edges on the triangle edge", {0, 0, 0.2f}, false, 0, 0, 0, 0, 0, upright},
      {"edges on a flat edge", {0, 0, 0.2f}, false, 1, 2, e - 0.2f, kEdge2, 0, upright},
      {"edges on a flat edge, another flat", {0, 0, 0.2f}, false, 0, 0, 0, 1u, 0, upright},
      {"triangle inside the box", {0, 0, 0.2f}, true, 0, 0, 0, 0, 0, upright},
      // Real edges inside the box hold it by as far as it reaches below them.
      {"triangle with real edges inside the box", {0, 0, 0.2f}, true, 1, 3, e - 0.2f, 0, kAllEdges,
       upright},
      // The edge meets the diamond's bottom ridge in its middle, where neither
      // end of the part inside the box lies; two of the box's edges cross the
      // face beyond it as deep.
      {"real edge under a ridge", {0, e, 0.5f}, false, 1, 3, ridge, 0, kEdge2, diamond},
      {"real edge under a ridge, clear", {0, e, 0.5f + ridge + 0.001f}, false, 0, 0, 0, 0, kEdge2,
       diamond},
      {"far above", {0, 2, 3}, false, 0, 0, 0, kAllEdges, kAllEdges, upright},
  };
  for (const Case& c : cases) {
    ObbTriangleScene s(c.bodyAt);
    place(s.w.bodies[0], c.bodyAt, c.orientation);
    const MeshFace* face = c.small ? s.small : s.large;
    EXPECT_EQ(s.env().obbNodeVsTriangle(0, &s.node, face, 0, c.flat, c.real), c.result) << c.name;
    EXPECT_EQ(s.env().contactCount, 0) << c.name;
    EXPECT_EQ(s.env().obbNodeVsTriangle(0, &s.node, face, 1, c.flat, c.real), c.result) << c.name;
    ASSERT_EQ(s.env().contactCount, c.contacts) << c.name;
    for (int i = 0; i < c.contacts; ++i) {
      EXPECT_NEAR(s.env().contactDepth[i], c.depth, 1e-5f) << c.name;
      EXPECT_LE(s.env().contactDepth[i], c.depth + 1e-5f) << c.name;
      EXPECT_EQ(s.env().contactNormal[i].z, 1.0f) << c.name;
      EXPECT_EQ(s.env().contactOther[i], kObbTriangleTag);
    }
  }
}

TEST(ObbTreeTouchesTriangle, CentreMustBeInFront) {
  struct Case {
    const char* name;
    Vec3 bodyAt;
    uint32_t result;
  };
  const Case cases[] = {
      {"in front, overlapping", {0, 2, 0.3f}, 1},
      {"in front, through the margin", {0, 2, 0.505f}, 1},
      {"centre on the plane", {0, 2, 0}, 0},
      {"centre behind", {0, 2, -0.3f}, 0},
      {"boxes apart", {0, 2, 0.6f}, 0},
      {"beside the triangle", {5, 0, 0.3f}, 0},
  };
  for (const Case& c : cases) {
    ObbTriangleScene s(c.bodyAt);
    EXPECT_EQ(s.env().obbTreeTouchesTriangle(0, &s.node, s.large), c.result) << c.name;
    EXPECT_EQ(s.env().contactCount, 0) << c.name;
  }
}

TEST(ObbTreeVsTriangle, WalksKindsAndSkipsMissingLinks) {
  ObbTriangleScene s(Vec3(0, 2, 0.4f));
  ObbNode crossing = boxNode(2, Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
  ObbNode clear = boxNode(2, Vec3(0, 0, 2), Vec3(0.5f, 0.5f, 0.5f));
  ObbNode linked = boxNode(3, Vec3(0, 0, 2), Vec3(0.5f, 0.5f, 0.5f));
  linked.children[1] = &crossing;
  ObbNode branch = boxNode(1, Vec3(0, 0, 0.5f), Vec3(1, 1, 1));
  branch.children[1] = &clear;
  branch.children[2] = &crossing;
  ObbNode halfBranch = branch;
  halfBranch.children[1] = nullptr;
  ObbNode group = boxNode(4, Vec3(0, 0, 0.5f), Vec3(1, 1, 1));
  group.children[1] = &linked;
  ObbNode emptyGroup = boxNode(4, Vec3(0, 0, 0.5f), Vec3(1, 1, 1));
  ObbNode clearBranch = boxNode(1, Vec3(0, 0, 3), Vec3(1, 1, 1));
  clearBranch.children[1] = &crossing;
  struct Case {
    const char* name;
    const ObbNode* root;
    uint32_t result;
    int contacts;
  };
  const Case cases[] = {
      {"leaf", &crossing, 1, 4},          {"linked leaf", &linked, 1, 4},
      {"branch", &branch, 1, 4},          {"branch missing a child", &halfBranch, 1, 4},
      {"group", &group, 1, 4},            {"group without members", &emptyGroup, 0, 0},
      {"bound clear of the face", &clearBranch, 0, 0},
  };
  for (const Case& c : cases) {
    s.env().contactCount = 0;
    EXPECT_EQ(s.env().obbTreeVsTriangle(0, c.root, s.large, 1), c.result) << c.name;
    EXPECT_EQ(s.env().contactCount, c.contacts) << c.name;
  }
}

}  // namespace
}  // namespace kro
