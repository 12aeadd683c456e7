#include "geometry/bsp/shadow_bsp.h"

#include <gtest/gtest.h>

#include "geometry/tolerances.h"

namespace kro {
namespace {

// A square in the plane z = 0 as two triangles, normal (0, 0, 2) (not unit).
void appendFloor(LinkedList<BspPolygon>& polygons, float z = 0.0f) {
  BspPolygon& p = polygons.append()->payload;
  p.triangles.append(BspTriangle{{{-1, -1, z}, {1, -1, z}, {1, 1, z}}});
  p.triangles.append(BspTriangle{{{-1, -1, z}, {1, 1, z}, {-1, 1, z}}});
  p.normal = Vec3(0, 0, 2);
  p.point = Vec3(0, 0, z);
}

TEST(ShadowBspTest, OnePolygonShadowsItsFrontSide) {
  LinkedList<BspPolygon> polygons;
  appendFloor(polygons);
  ShadowNode* const root = ShadowBsp::buildTree(polygons, Tolerances{});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, kShadowNodeSplit);
  EXPECT_FLOAT_EQ(root->plane.c, 1.0f);  // normalised
  EXPECT_EQ(root->front->kind, kShadowLeafShadowed);
  EXPECT_EQ(root->back->kind, kShadowLeafLit);
  ShadowBsp::deleteNode(root);

  ShadowBsp set;
  set.addTree(polygons, Tolerances{});
  struct Case {
    float z;
    bool lit;
  };
  // -0.000005 lies within the point tolerance behind the plane: in front, shadowed.
  const Case kCases[] = {{1.0f, false}, {0.0f, false}, {-0.000005f, false}, {-0.00002f, true}, {-1.0f, true}};
  for (const Case& c : kCases) EXPECT_EQ(set.isPointLit(0.3f, 0.2f, c.z, Tolerances{}), c.lit) << c.z;
  // The tolerance handed down decides: 5e-6 behind is past the fine one.
  EXPECT_TRUE(set.isPointLit(0.3f, 0.2f, -0.000005f, kFineTolerances));
}

TEST(ShadowBspTest, EmptyClearedAndNullTreesAreLit) {
  ShadowBsp set;
  EXPECT_TRUE(set.isPointLit(0, 0, 1, Tolerances{}));
  LinkedList<BspPolygon> empty;
  set.addTree(empty, Tolerances{});
  ASSERT_EQ(set.trees.count, 1);
  EXPECT_EQ(set.trees.head->payload, nullptr);
  EXPECT_TRUE(set.isPointLit(0, 0, 1, Tolerances{}));

  LinkedList<BspPolygon> floor;
  appendFloor(floor);
  set.addTree(floor, Tolerances{});
  set.workVertices.append();
  set.planes.append(Plane(0, 0, 1, 0));
  EXPECT_FALSE(set.isPointLit(0, 0, 1, Tolerances{}));
  set.clear();
  EXPECT_EQ(set.trees.count, 0);
  EXPECT_EQ(set.workVertices.count, 0);
  EXPECT_EQ(set.planes.count, 0);
  EXPECT_TRUE(set.isPointLit(0, 0, 1, Tolerances{}));

  set.addTree(empty, Tolerances{});
  EXPECT_EQ(set.trees.count, 1);
  EXPECT_EQ(set.trees.head->payload, nullptr);
  EXPECT_TRUE(set.isPointLit(0, 0, 1, Tolerances{}));
}

TEST(ShadowBspTest, FirstShadowingTreeDecides) {
  ShadowBsp set;
  LinkedList<BspPolygon> low;
  LinkedList<BspPolygon> high;
  appendFloor(low, 0.0f);
  appendFloor(high, 5.0f);
  set.addTree(low, Tolerances{});
  set.addTree(high, Tolerances{});
  EXPECT_TRUE(set.isPointLit(0, 0, -1, Tolerances{}));
  EXPECT_FALSE(set.isPointLit(0, 0, 1, Tolerances{}));  // lit by the second, shadowed by the first
  EXPECT_FALSE(set.isPointLit(0, 0, 6, Tolerances{}));
}

// The splitting plane z = 0 against single triangles.
struct CutCase {
  const char* name;
  BspTriangle triangle;
  int frontCount;
  int backCount;
};

TEST(ShadowBspTest, SplitShadowPolygonCases) {
  const float e = 0.0005f;  // a crossing within the coplanar tolerance of the edge end
  const CutCase kCases[] = {
      {"all in front", {{{0, 0, 1}, {1, 0, 1}, {0, 1, 2}}}, 1, 0},
      {"all behind", {{{0, 0, -1}, {1, 0, -1}, {0, 1, -2}}}, 0, 1},
      {"coplanar goes front", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 1, 0},
      {"just behind counts as on", {{{0, 0, -0.000005f}, {1, 0, 0}, {0, 1, 0}}}, 1, 0},
      {"one corner in front is cut", {{{0, 0, 1}, {1, 0, -1}, {0, 1, -1}}}, 1, 2},
      {"two corners in front are cut", {{{0, 0, -1}, {1, 0, 1}, {0, 1, 1}}}, 2, 1},
      // Crossings at 1 - e on both edges from the lone corner: not cut, the
      // centroid lies in front.
      {"crossings near the far ends", {{{0, 0, 1 - e}, {1, 0, -e}, {0, 1, -e}}}, 1, 0},
      // Crossings at e from the lone corner: not cut, centroid in front.
      {"crossings near the lone corner", {{{0, 0, -e}, {1, 0, 1 - e}, {0, 1, 1 - e}}}, 1, 0},
  };
  for (const CutCase& c : kCases) {
    LinkedList<BspTriangle> front;
    LinkedList<BspTriangle> back;
    splitShadowPolygon(c.triangle, 0, 0, 1, 0, front, back, Tolerances{});
    EXPECT_EQ(front.count, c.frontCount) << c.name;
    EXPECT_EQ(back.count, c.backCount) << c.name;
  }
}

TEST(ShadowBspTest, CutPiecesKeepWindingAndMeetThePlane) {
  LinkedList<BspTriangle> front;
  LinkedList<BspTriangle> back;
  const BspTriangle t{{{0, 0, 1}, {2, 0, -1}, {0, 2, -1}}};
  splitShadowPolygon(t, 0, 0, 1, 0, front, back, Tolerances{});
  ASSERT_EQ(front.count, 1);
  const BspTriangle& a = front.head->payload;
  EXPECT_EQ(a.corners[0].z, 1.0f);
  EXPECT_FLOAT_EQ(a.corners[1].x, 1.0f);  // I1 halfway along A-B
  EXPECT_FLOAT_EQ(a.corners[1].z, 0.0f);
  EXPECT_FLOAT_EQ(a.corners[2].y, 1.0f);  // I2 halfway along A-C
  // (I1, B, C) then (I1, C, I2), in order.
  EXPECT_FLOAT_EQ(back.head->payload.corners[1].x, 2.0f);
  EXPECT_FLOAT_EQ(back.tail->payload.corners[1].y, 2.0f);
}

TEST(ShadowBspTest, CentroidTestUsesFixedThreshold) {
  const BspTriangle at{{{0, 0, -0.000009f}, {1, 0, -0.000009f}, {0, 1, -0.000009f}}};
  const BspTriangle past{{{0, 0, -0.000011f}, {1, 0, -0.000011f}, {0, 1, -0.000011f}}};
  // The test takes no tolerances: a fine scene does not move it.
  EXPECT_TRUE(triangleCentroidInFront(at, 0, 0, 1, 0));
  EXPECT_FALSE(triangleCentroidInFront(past, 0, 0, 1, 0));
}

// Two polygons: the second straddles the first's plane and is divided, so the
// tree has a second level on each side.
TEST(ShadowBspTest, SecondPolygonIsDividedByTheFirst) {
  LinkedList<BspPolygon> polygons;
  appendFloor(polygons);
  BspPolygon& wall = polygons.append()->payload;
  wall.triangles.append(BspTriangle{{{0, -1, -1}, {0, 1, -1}, {0, 1, 1}}});
  wall.triangles.append(BspTriangle{{{0, -1, -1}, {0, 1, 1}, {0, -1, 1}}});
  wall.normal = Vec3(1, 0, 0);
  wall.point = Vec3(0, 0, 0);
  ShadowBsp set;
  set.addTree(polygons, Tolerances{});
  const ShadowNode* root = set.trees.head->payload;
  ASSERT_EQ(root->front->kind, kShadowNodeSplit);
  ASSERT_EQ(root->back->kind, kShadowNodeSplit);
  EXPECT_FLOAT_EQ(root->front->plane.a, 1.0f);
  // The last plane that divides a region decides: the wall on both sides.
  EXPECT_FALSE(set.isPointLit(0.5f, 0, 0.5f, Tolerances{}));
  EXPECT_TRUE(set.isPointLit(-0.5f, 0, 0.5f, Tolerances{}));
  EXPECT_FALSE(set.isPointLit(0.5f, 0, -0.5f, Tolerances{}));
  EXPECT_TRUE(set.isPointLit(-0.5f, 0, -0.5f, Tolerances{}));
}

}  // namespace
}  // namespace kro
