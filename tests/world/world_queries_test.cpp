// Point and box queries: the object holding a point, the room of an added
// object, whether the sun reaches a point, whether a box is in view.
#include <cstdlib>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

using QueriesTest = WorldTest;

TEST_F(QueriesTest, ObjectContainingPoint) {
  EXPECT_EQ(w->objectContainingPoint(0, 0, 0), -1) << "empty World";
  WorldBuilder b = build();
  const int32_t field = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindOpenAir);
  const int32_t room = b.addBox(Vec3(20, 0, 0), Vec3(30, 10, 10), kKindRoom);
  const int32_t inner = b.addBox(Vec3(2, 2, 2), Vec3(4, 4, 4), kKindOther);
  const int32_t post = b.addPoint(Vec3(100, 0, 0), kKindOther);
  struct Case {
    const char* name;
    Vec3 p;
    int32_t expected;
  };
  const Case kCases[] = {
      {"inside a box that is not open air first", Vec3(3, 3, 3), inner},
      {"inside open air", Vec3(5, 5, 5), field},
      {"3.9 above open air", Vec3(5, -3.9f, 5), field},
      {"4.0 above open air: the nearest POS", Vec3(5, -4.0f, 5), inner},
      {"under a room's floor", Vec3(25, 50, 5), room},
      {"above a room: the nearest POS", Vec3(25, -1, 5), room},
      {"nowhere: nearest POS", Vec3(90, 0, 0), post},
      {"1e7 from every POS", Vec3(2e7f, 0, 0), -1},
  };
  for (const Case& c : kCases) EXPECT_EQ(w->objectContainingPoint(c.p.x, c.p.y, c.p.z), c.expected) << c.name;
}

TEST_F(QueriesTest, FindObjectAtPointCandidates) {
  EXPECT_EQ(w->findObjectAtPoint(0, 0, 0), -1);
  WorldBuilder b = build();
  const int32_t upper = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
  const int32_t tall = b.addBox(Vec3(0, 0, 0), Vec3(10, 20, 10), kKindRoom);
  const int32_t skinned = b.addBox(Vec3(50, 0, 0), Vec3(60, 10, 10), kKindRoom);
  const int32_t field = b.addBox(Vec3(100, 0, 0), Vec3(110, 10, 10), kKindOpenAir);
  w->objects[skinned].skeleton = reinterpret_cast<Skeleton*>(&b);  // only tested against null
  struct Case {
    const char* name;
    Vec3 p;
    int32_t expected;
  };
  const Case kCases[] = {
      {"two rooms: the lower floor wins", Vec3(5, 5, 5), tall},
      {"top five per cent of the tall room", Vec3(5, 0.9f, 5), upper},
      {"top five per cent of both rooms", Vec3(5, 0.4f, 5), -1},
      {"an object with a skeleton is never taken", Vec3(55, 5, 5), -1},
      {"within 2.5 of open air", Vec3(112, 5, 5), field},
      {"within 6.0 of open air in x and z", Vec3(115.5f, -50, 5), field},
      {"6.0 from open air", Vec3(116, 5, 5), -1},
  };
  for (const Case& c : kCases) EXPECT_EQ(w->findObjectAtPoint(c.p.x, c.p.y, c.p.z), c.expected) << c.name;
  w->objects[skinned].skeleton = nullptr;
  EXPECT_EQ(w->findObjectAtPoint(55, 5, 5), skinned);
}

// A room A and an open-air box B both hold P = (5, 8, 5); the probe toward
// the nearer POS settles the choice by the nearer hit.
TEST_F(QueriesTest, FindObjectAtPointProbesBetweenRoomAndOpenAir) {
  struct Case {
    const char* name;
    float openTop;     // B spans y from openTop to 13
    Vec3 roomPos;      // A's POS
    int32_t expected;  // 0 for A, 1 for B
  };
  const Case kCases[] = {
      // T = B's POS (5, 12, 5): A's floor at y 10 is 2 away, B's top at 9 is 1 away.
      {"nearer hit wins", 9.0f, Vec3(5, 12.5f, 5), 1},
      {"equal hits give A", 10.0f, Vec3(5, 12.5f, 5), 0},
      // T = A's POS at its centre: no probe from P crosses A's faces, none settles.
      {"no probe settles: A", 9.0f, Vec3(5, 5, 5), 0},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    WorldBuilder b = build();
    const int32_t a = b.addBoxAt(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom, c.roomPos);
    const int32_t o = b.addBoxAt(Vec3(0, c.openTop, 0), Vec3(10, 13, 10), kKindOpenAir, Vec3(5, 12, 5));
    EXPECT_EQ(w->findObjectAtPoint(5, 8, 5), c.expected == 0 ? a : o) << c.name;
  }
}

TEST_F(QueriesTest, VoxelGridReadsTheNearestCell) {
  uint8_t cells[2 * 3 * 4] = {};
  w->voxelDims[0] = 2;
  w->voxelDims[1] = 3;
  w->voxelDims[2] = 4;
  for (int k = 0; k < 3; ++k) {
    w->voxelScale[k] = 0.5f;
    w->voxelOrigin[k] = 10.0f;
  }
  cells[(0 * 3 + 0) * 2 + 0] = 1;  // (0, 0, 0)
  cells[(3 * 3 + 2) * 2 + 1] = 3;  // (1, 2, 3), the far corner
  cells[(1 * 3 + 1) * 2 + 1] = 2;  // (1, 1, 1): bit 0 clear
  w->voxelGrid = cells;
  struct Case {
    Vec3 p;
    bool free;
  };
  const Case kCases[] = {
      {Vec3(10, 10, 10), true},     {Vec3(9.5f, 9.0f, 10.5f), true},  // -0.25 and -0.5 truncate to 0
      {Vec3(-100, -100, -100), true}, {Vec3(1000, 1000, 1000), true},  // border cells
      {Vec3(12.5f, 12.5f, 12.5f), false}, {Vec3(10, 12.5f, 10), false},
  };
  for (const Case& c : kCases) EXPECT_EQ(w->voxelFree(c.p.x, c.p.y, c.p.z), c.free) << c.p.x << " " << c.p.y;
  // With a grid the trees and plants are not asked.
  build().addBox(Vec3(0, 0, 0), Vec3(1, 1, 1), kKindRoom);
  EXPECT_FALSE(w->isPointFree(12.5f, 12.5f, 12.5f));
  EXPECT_TRUE(w->isPointFree(10, 10, 10));
  w->voxelGrid = nullptr;
}

TEST(SegmentCrossesQuad, EdgesCountAndPlaneEndsDoNot) {
  // Corners clockwise as seen from the side the normal points to.
  const Vec3 q0(0, 0, 0), q1(0, 1, 0), q2(1, 1, 0), q3(1, 0, 0), n(0, 0, 1);
  struct Case {
    const char* name;
    Vec3 s;
    Vec3 e;
    bool crosses;
  };
  const Case kCases[] = {
      {"through the middle", Vec3(0.5f, 0.5f, -1), Vec3(0.5f, 0.5f, 1), true},
      {"through an edge", Vec3(1, 0.5f, -1), Vec3(1, 0.5f, 1), true},
      {"through a corner", Vec3(0, 0, -1), Vec3(0, 0, 2), true},
      {"beside the quad", Vec3(1.01f, 0.5f, -1), Vec3(1.01f, 0.5f, 1), false},
      {"end in the plane", Vec3(0.5f, 0.5f, -1), Vec3(0.5f, 0.5f, 0), false},
      {"start in the plane", Vec3(0.5f, 0.5f, 0), Vec3(0.5f, 0.5f, 1), false},
      {"both ends on one side", Vec3(0.5f, 0.5f, 1), Vec3(0.5f, 0.5f, 2), false},
  };
  for (const Case& c : kCases) EXPECT_EQ(segmentCrossesQuad(c.s, c.e, q0, q1, q2, q3, n, Tolerances{}.point), c.crosses) << c.name;
}

// One split at y = 5: below it (y > 5, the floor side) is shadowed.
ShadowNode* halfShadow() {
  ShadowNode* const lit = new ShadowNode{kShadowLeafLit, nullptr, nullptr, Plane{}};
  ShadowNode* const shadowed = new ShadowNode{kShadowLeafShadowed, nullptr, nullptr, Plane{}};
  ShadowNode* const split = new ShadowNode{kShadowNodeSplit, shadowed, lit, Plane{}};
  split->plane.a = 0;
  split->plane.b = 1;
  split->plane.c = 0;
  split->plane.d = -5;
  return split;
}

class PlantQueriesTest : public WorldTest {
 protected:
  // One plant whose box spans -5..5 on each axis around the world origin,
  // placed from position with a box given relative to it.
  void addPlant(const Vec3& position, float cardSize) {
    BranchObject* const first = new BranchObject();
    first->parameters = new BranchParameters();
    first->parameters->cardSize = cardSize;
    first->position = position;
    first->boundsMin = Vec3(-5 - position.x, -5 - position.y, -5 - position.z);
    first->boundsMax = Vec3(5 - position.x, 5 - position.y, 5 - position.z);
    const int32_t n = w->branchCount++;
    w->branches[n].first = first;
    w->branches[n].second = new BranchObject();
  }
  void giveMap(int32_t n, uint8_t value) {
    w->branches[n].shadowMapSize = 4;
    w->branches[n].shadowMap = static_cast<uint8_t*>(std::malloc(16));
    std::memset(w->branches[n].shadowMap, value, 16);
  }
  // Straight down-sun of the box's centre, outside the box.
  Vec3 shadedPoint() const {
    const Vec3 s = w->sunDirection;
    return Vec3(s.x * 12.0f, s.y * 12.0f, s.z * 12.0f);
  }
};

TEST_F(PlantQueriesTest, EmptyWorldAndNoPlantsAskTheSceneSet) {
  EXPECT_TRUE(w->isPointFree(0, 10, 0)) << "no world objects";
  build().addBox(Vec3(-100, -100, -100), Vec3(100, 100, 100), kKindOpenAir);
  EXPECT_TRUE(w->isPointFree(0, 10, 0)) << "no trees: lit";
  w->sceneShadowBsp.trees.append(halfShadow());
  EXPECT_FALSE(w->isPointFree(0, 10, 0));
  EXPECT_TRUE(w->isPointFree(0, 0, 0));
}

TEST_F(PlantQueriesTest, PlantsShadeOnlyThroughTheirMapsOrBoxes) {
  build().addBox(Vec3(-100, -100, -100), Vec3(100, 100, 100), kKindOpenAir);
  const Vec3 p = shadedPoint();
  addPlant(Vec3(0, 0, 0), 1.0f);
  EXPECT_TRUE(w->isPointFree(p.x, p.y, p.z)) << "plants with no scene tree are not tested";
  w->sceneShadowBsp.trees.append(nullptr);  // a set holding a tree that shades nothing
  EXPECT_TRUE(w->isPointFree(p.x, p.y, p.z)) << "no shadow map: never shaded by the map";
  w->setOption(23);
  EXPECT_FALSE(w->isPointFree(p.x, p.y, p.z)) << "the box lies between the point and the sun";
  EXPECT_TRUE(w->isPointFree(p.x + 20, p.y, p.z)) << "beside the box";
  w->setOption(22);
  giveMap(0, 200);
  EXPECT_FALSE(w->isPointFree(p.x, p.y, p.z));
  std::memset(w->branches[0].shadowMap, 128, 16);
  EXPECT_TRUE(w->isPointFree(p.x, p.y, p.z)) << "128 is not cover";
  w->branches[0].first->parameters->cardSize = 0.0f;
  w->setOption(23);
  EXPECT_TRUE(w->isPointFree(p.x, p.y, p.z)) << "a plant without leaves shades nothing";
}

TEST_F(PlantQueriesTest, EachFaceOfThePlantBoxStopsTheSun) {
  addPlant(Vec3(0, 0, 0), 1.0f);
  const Vec3 kSuns[6] = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
  for (const Vec3& sun : kSuns) {
    w->sunDirection = sun;
    // From 12 down-sun of the centre, the segment back toward the sun ends
    // inside the box: it crosses the face on the point's side.
    EXPECT_TRUE(w->plantBoxShadesPoint(0, 12 * sun.x, 12 * sun.y, 12 * sun.z, 3.0f)) << sun.x << sun.y << sun.z;
    EXPECT_FALSE(w->plantBoxShadesPoint(0, 12 * sun.x + 7, 12 * sun.y + 7, 12 * sun.z + 7, 3.0f));
  }
}

TEST_F(PlantQueriesTest, PlantsTwentyOrMoreAwayAreNotTested) {
  build().addBox(Vec3(-100, -100, -100), Vec3(100, 100, 100), kKindOpenAir);
  w->sceneShadowBsp.trees.append(nullptr);
  w->setOption(23);
  const Vec3 p = shadedPoint();
  struct Case {
    float distance;
    bool free;
  };
  for (const Case c : {Case{19.5f, false}, Case{20.0f, true}}) {
    emptyWorld(*w);
    build().addBox(Vec3(-100, -100, -100), Vec3(100, 100, 100), kKindOpenAir);
    w->sceneShadowBsp.trees.append(nullptr);
    addPlant(Vec3(p.x + c.distance, p.y, p.z), 1.0f);
    EXPECT_EQ(w->isPointFree(p.x, p.y, p.z), c.free) << c.distance;
  }
}

class BoxVisibleTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    r->viewMatrix.setIdentity();
    // Screen x = x / z, y = y / z.
    std::memset(&r->projectionMatrix, 0, sizeof r->projectionMatrix);
    r->projectionMatrix.m[0][0] = 1;
    r->projectionMatrix.m[1][1] = 1;
    r->projectionMatrix.m[2][2] = 1;
    r->projectionMatrix.m[2][3] = 1;
  }
};

TEST_F(BoxVisibleTest, BoxesBehindBesideAndBeyondTheView) {
  struct Case {
    const char* name;
    Vec3 lo;
    Vec3 hi;
    int32_t useFar;
    bool visible;
  };
  const Case kCases[] = {
      {"ahead", Vec3(-1, -1, 5), Vec3(1, 1, 6), 0, true},
      {"behind", Vec3(-1, -1, -6), Vec3(1, 1, -5), 0, false},
      {"beside", Vec3(10, -1, 5), Vec3(11, 1, 6), 0, false},
      {"above", Vec3(-1, -11, 5), Vec3(1, -10, 6), 0, false},
      {"beside, reaching behind the eye", Vec3(10, -1, -1), Vec3(11, 1, 6), 0, true},
      {"far, distance not used", Vec3(-1, -1, 200), Vec3(1, 1, 210), 0, true},
      {"far, distance used", Vec3(-1, -1, 200), Vec3(1, 1, 210), 1, false},
      {"partly far", Vec3(-1, -1, 50), Vec3(1, 1, 210), 1, true},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    const int32_t j = build().addBox(c.lo, c.hi, kKindRoom);
    EXPECT_EQ(w->objectBoxVisible(j, c.useFar), c.visible) << c.name;
  }
}

}  // namespace
}  // namespace kro
