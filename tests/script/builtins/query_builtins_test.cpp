/*
 * Checks the script functions that query the scene: the nearest added object, segment hits,
 * placing, containment, projection and plain getters. Most checks take the whole script path:
 * runInt or runFloat wraps one expression in a small script, compiles it, runs its LOOP and reads
 * back the global it assigned. The world lives outside the script, so the objects a test adds, and
 * the hits and moves one call records, are still there for the next call. World objects are
 * numbered in the order they were added, which is where the object numbers in the expressions come
 * from.
 */
#include "script/builtins/query_builtins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "render/renderer.h"
#include "script/builtins/binding_table.h"
#include "tests/script/builtins/builtins_fixture.h"

namespace kro {
namespace {

using QueryBuiltinsTest = BuiltinsTest;

// Stores the expression in the script's global r and reads r after the run, so any conversion to
// int is the script's own. A missing global gives -12345, a value no test here expects, so the
// failure also shows in the caller's comparison.
int32_t runInt(const std::string& expression) {
  EXPECT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n  r = " + expression + ";\n}\n"));
  runLoop();
  const ScriptVariable* r = globalNamed("r");
  return r == nullptr ? -12345 : r->intValue;
}

// Works as runInt does, but through a float global, so that the fraction survives the assignment.
float runFloat(const std::string& expression) {
  EXPECT_TRUE(compileScript("float f;\nvoid LOOP()\n{\n  f = " + expression + ";\n}\n"));
  runLoop();
  const ScriptVariable* f = globalNamed("f");
  return f == nullptr ? -12345.0f : f->floatValue;
}

// A floor of two faces at y = 0 spanning -10..10 in x and z, every face of texture 0xFFFE.
int32_t addFloor() {
  const Vec3 points[4] = {Vec3(-10, 0, -10), Vec3(10, 0, -10), Vec3(10, 0, 10), Vec3(-10, 0, 10)};
  // Two triangles sharing the diagonal between corners 0 and 2. In this order the cross product of
  // each triangle's first two edges points up, toward +y.
  const uint32_t corners[6] = {0, 2, 1, 0, 3, 2};
  WorldBuilder b(world);
  const int32_t floor = b.addMesh(points, 4, corners, 2, kKindOther);
  b.setTexture(floor, 0xFFFE);
  return floor;
}

// Slot 0 lies at exactly 100000, which shows that the limit itself is excluded. From (0, 4, 0)
// slot 4 is 1 away and slot 3 about 6.4, so there the later slot wins on distance.
TEST_F(QueryBuiltinsTest, AddedCloserTakesTheFirstNearestBelowTheFarLimit) {
  addAddedBox(0, 1.0f, Vec3(100000.0f, 0, 0));
  addAddedBox(1, 1.0f, Vec3(0, -200000.0f, 0));
  EXPECT_EQ(runInt("addedCloser(0.0, 0.0, 0.0)"), -1);  // everything 100000 or farther
  addAddedBox(3, 1.0f, Vec3(0, 0, 5));
  addAddedBox(4, 1.0f, Vec3(0, 5, 0));  // as near: the first stays
  EXPECT_EQ(runInt("addedCloser(0.0, 0.0, 0.0)"), 3);
  EXPECT_EQ(runInt("addedCloser(0.0, 4.0, 0.0)"), 4);
  EXPECT_EQ(runInt("addedCloser(3000000000.0, 0.0, 0.0)"), -1);
}

// The last three arguments are an offset from the start, not an end point: (1, 5, 2) plus (0, -10,
// 0) goes straight down and crosses the floor at (1, 0, 2). The texture 0xFFFE is 65534, which
// reads as 65534 - 65536 = -2 in signed 16 bits.
TEST_F(QueryBuiltinsTest, SegmentTestsReportTheHitFaceAndAMissKeepsTheRecordedHit) {
  const int32_t floor = addFloor();
  EXPECT_EQ(runInt("textureBetween(0, 1.0, 5.0, 2.0, 0.0, -10.0, 0.0)"), -2);  // 16 bits, signed
  EXPECT_FLOAT_EQ(runFloat("getIY(0)"), 0.0f);
  EXPECT_FLOAT_EQ(runFloat("getIX(0)"), 1.0f);
  EXPECT_FLOAT_EQ(runFloat("getIZ(0)"), 2.0f);
  // Taken after the hit, so that the misses below can be held against the recorded face as well as
  // the recorded point.
  const int32_t hitFace = world.objects[floor].mesh->hitFace;
  struct Case {
    const char* expression;
    float expected;
  };
  const Case kCases[] = {
      {"textureBetween(0, 1.0, 5.0, 2.0, 0.0, 10.0, 0.0)", -1.0f},   // away from the floor
      {"isColliding(0, 1.0, 5.0, 2.0, 0.0, -4.0, 0.0)", -1.0f},      // stops short
      {"textureBetween(1, 1.0, 5.0, 2.0, 0.0, -10.0, 0.0)", -1.0f},  // no object 1
      {"isColliding(-1, 1.0, 5.0, 2.0, 0.0, -10.0, 0.0)", -1.0f},
      {"distanceTo(0, 1.0, 5.0, 2.0, 0.0, 10.0, 0.0)", -1.0f},
      {"distanceTo(2048, 1.0, 5.0, 2.0, 0.0, -10.0, 0.0)", -1.0f},
  };
  for (const Case& c : kCases) {
    const std::string e = c.expression;
    // distanceTo answers a float and the other two an int, so the name at the start picks the
    // runner, and the int is widened to share one comparison.
    const float got = e.rfind("distanceTo", 0) == 0 ? runFloat(e) : static_cast<float>(runInt(e));
    EXPECT_EQ(got, c.expected) << e;
    EXPECT_EQ(world.objects[floor].mesh->hitPoint.x, 1.0f) << e;
    EXPECT_EQ(world.objects[floor].mesh->hitPoint.z, 2.0f) << e;
    EXPECT_EQ(world.objects[floor].mesh->hitFace, hitFace) << e;
  }
  // A new hit does replace the record. The distance is in world units: from y = 5 to the floor is
  // 5, not the fraction 0.5 of the segment.
  EXPECT_FLOAT_EQ(runFloat("distanceTo(0, 3.0, 5.0, 4.0, 0.0, -10.0, 0.0)"), 5.0f);
  EXPECT_FLOAT_EQ(runFloat("getIX(0)"), 3.0f);
}

// The floor is object 0 and the world box object 1; the last argument is how far down to look.
// Both boxes start at y = 3, so a reach of 2 falls short and 10 is enough.
TEST_F(QueryBuiltinsTest, PlacingRestsTheHighestVertexOnTheHit) {
  addFloor();
  const int32_t box = addWorldBox(1.0f, Vec3(1, 3, 2));
  MeshObject& added = addAddedBox(0, 2.0f, Vec3(1, 3, 2));
  EXPECT_EQ(runInt("placeObjectOn(0, 1, 0.0)"), 0);  // a zero-length segment crosses nothing
  EXPECT_EQ(world.objects[box].mesh->POS.y, 3.0f);
  EXPECT_EQ(runInt("placeObjectOn(0, 1, 2.0)"), 0);  // the floor is 3 below
  EXPECT_EQ(runInt("placeObjectOn(0, 1, 10.0)"), 1);
  // The highest vertex of the side-1 box is 0.5 above its position, so putting that vertex at y =
  // 0 gives -0.5; the side-2 added box gives -1 in the same way.
  EXPECT_FLOAT_EQ(world.objects[box].mesh->POS.y, -0.5f);
  EXPECT_EQ(runInt("placeAddedOn(0, 0, 10.0)"), 1);
  EXPECT_FLOAT_EQ(added.POS.y, -1.0f);
  const char* kOutside[] = {"placeObjectOn(0, 2, 10.0)", "placeObjectOn(-1, 1, 10.0)", "placeAddedOn(0, 1, 10.0)",
                            "placeAddedOn(2048, 0, 10.0)", "placeAddedOn(0, -2147483647 - 1, 10.0)"};
  for (const char* call : kOutside) EXPECT_EQ(runInt(call), 0) << call;
  EXPECT_FLOAT_EQ(added.POS.y, -1.0f);
  MeshObject empty;
  // With no vertices to compare, the search answers its low starting value instead of 0, which
  // could be a real height.
  EXPECT_EQ(maxVertexY(empty), -100000.0f);
}

// (3, 3, 3) is in boxes 0 and 1 and gives 1. x = 27 is in both open-air boxes, 20..30 and 25..35,
// and gives 3 even at y = -50, while x = 20 is on a face and gives -1.
TEST_F(QueryBuiltinsTest, InsideIsStrictTakesTheLastMatchAndOpenAirIgnoresY) {
  WorldBuilder b(world);
  b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
  b.addBox(Vec3(2, 2, 2), Vec3(4, 4, 4), kKindOther);
  b.addBox(Vec3(20, 0, 0), Vec3(30, 1, 10), kKindOpenAir);
  b.addBox(Vec3(25, 0, 0), Vec3(35, 1, 10), kKindOpenAir);
  struct Case {
    float x, y, z;
    int32_t expected;
  };
  const Case kCases[] = {
      {5, 5, 5, 0},  {3, 3, 3, 1},       {2, 3, 3, 0},  // on the inner box's face: only the room
      {0, 5, 5, -1}, {22, 500, 5, 2},    {27, -50, 5, 3}, {20, 0.5f, 5, -1},
      {40, 0, 0, -1}, {3000000000.0f, 0, 0, -1},
  };
  for (const Case& c : kCases) {
    // std::to_string writes six decimals, so the script gets a float literal even for a whole
    // number, such as 5.000000.
    EXPECT_EQ(runInt("inside(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")"),
              c.expected)
        << c.x << "," << c.y << "," << c.z;
  }
}

TEST_F(QueryBuiltinsTest, ProjectionDividesByWAfterEachMatrixAndBothXProjRowsAnswer) {
  renderer.viewMatrix.setIdentity();
  renderer.viewMatrix.m[3][2] = 5.0f;  // the eye 5 behind the origin
  renderer.projectionMatrix.setIdentity();
  renderer.projectionMatrix.m[2][3] = 1.0f;  // w = z
  renderer.projectionMatrix.m[3][3] = 0.0f;
  renderer.screenMatrix.setIdentity();
  renderer.screenMatrix.m[0][0] = 512.0f;
  renderer.screenMatrix.m[1][1] = -384.0f;
  renderer.screenMatrix.m[3][0] = 512.0f;
  renderer.screenMatrix.m[3][1] = 384.0f;
  // The view matrix moves z from 5 to 10, and the projection makes w = 10, so dividing gives x =
  // 0.1 and y = 0.2. The screen matrix then gives 0.1 x 512 + 512 = 563.2 and 0.2 x -384 + 384 =
  // 307.2.
  const Vec3 s = projectToScreen(1.0f, 2.0f, 5.0f);
  EXPECT_FLOAT_EQ(s.x, 563.2f);
  EXPECT_FLOAT_EQ(s.y, 307.2f);
  EXPECT_FLOAT_EQ(runFloat("xProj(1.0, 2.0, 5.0)"), 563.2f);
  // The second xProj row answers y; no name reaches it, so through the table.
  int rows = 0;
  for (const ScriptBinding* b = scriptBindingTable; rows < 2; ++b) {
    // The space before the name keeps out any longer name that merely ends in xProj.
    if (b->kind != kBindingFunction || std::string(b->text).find(" xProj(") == std::string::npos) continue;
    ScriptVariable a[3]{};
    a[0].floatValue = 1.0f;
    a[1].floatValue = 2.0f;
    a[2].floatValue = 5.0f;
    EXPECT_FLOAT_EQ(b->floatHandler(a), rows == 0 ? 563.2f : 307.2f);
    ++rows;
  }
  // On the eye's plane w is 0: the division gives non-finite values, not a fault.
  EXPECT_FALSE(std::isfinite(projectToScreen(1.0f, 2.0f, -5.0f).x));
}

TEST_F(QueryBuiltinsTest, GettersAnswerTheirDefaultOutsideTablesAndMeshes) {
  const int32_t box = addWorldBox(2.0f, Vec3(1, 2, 3));
  world.objects[box].mesh->ROT = Vec3(10, 20, 30);
  MeshObject& added = addAddedBox(0, 2.0f, Vec3(4, 5, 6));
  // The highest valid indices, where an off-by-one in the bounds check would show; lastVertex + 1
  // serves below as an index past the end.
  const int32_t lastVertex = added.vertexCount - 1, lastFace = added.faceCount - 1;
  const std::string v = std::to_string(lastVertex), f = std::to_string(lastFace);
  struct Case {
    std::string expression;
    float expected;
  };
  const Case kFloats[] = {
      {"getX(0)", 1},  {"getY(0)", 2}, {"getZ(0)", 3}, {"getRX(0)", 10}, {"getRY(0)", 20}, {"getRZ(0)", 30},
      {"getAddX(0)", 4}, {"getAddY(0)", 5}, {"getAddZ(0)", 6}, {"getAddRZ(0)", 0},
      {"getObjectWAddnX(0, " + v + ")", added.vertices[lastVertex].position.x},
      {"getObjectWAddnY(0, " + v + ")", added.vertices[lastVertex].position.y},
      {"getObjectWnZ(0, 0)", world.objects[box].mesh->vertices[0].position.z},
      {"distanceToAdded(0, 4.0, 5.0, 10.0)", 4},  {"distanceAddedToAdded(0, 0)", 0},
      // Outside: 0.0 (and the distance is not the one to the origin).
      {"getX(1)", 0}, {"getRY(-1)", 0}, {"getAddX(2048)", 0}, {"getIZ(-2147483647 - 1)", 0},
      {"getObjectWnX(0, " + std::to_string(lastVertex + 1) + ")", 0}, {"getObjectWnY(0, -1)", 0},
      {"getObjectWAddnZ(2048, 0)", 0}, {"getObjectWAddnX(-1, 0)", 0}, {"getObjectWnX(5, 0)", 0},
      {"distanceToAdded(1, 0.0, 0.0, 0.0)", 0}, {"distanceToAdded(-1, 0.0, 0.0, 0.0)", 0},
      {"distanceAddedToAdded(0, 2048)", 0}, {"distanceAddedToAdded(2147483647, 0)", 0},
  };
  for (const Case& c : kFloats) EXPECT_FLOAT_EQ(runFloat(c.expression), c.expected) << c.expression;
  // The script gets the radius in whole thousandths, cut toward zero. Both boxes have side 2, so
  // one value serves radius and radiusAdded.
  const int32_t radius = static_cast<int32_t>(world.objects[box].mesh->boundingRadius() * 1000.0);
  const Case kInts[] = {
      {"getObjectWnv(0)", 8}, {"getObjectWnf(0)", 12}, {"getObjectAnv(0)", static_cast<float>(added.vertexCount)},
      {"getObjectAnf(0)", static_cast<float>(added.faceCount)},
      {"getWAddFaceIndices2(0, " + f + ")", static_cast<float>(added.faces[lastFace].v[2])},
      {"getWFaceIndices1(0, 0)", static_cast<float>(world.objects[box].mesh->faces[0].v[1])},
      {"radius(0)", static_cast<float>(radius)}, {"radiusAdded(0)", static_cast<float>(radius)},
      {"getObjectWnv(2048)", 0}, {"getObjectAnf(-1)", 0}, {"getWFaceIndices0(0, 12)", 0},
      {"getWFaceIndices2(0, -1)", 0}, {"getWAddFaceIndices0(2048, 0)", 0}, {"getWAddFaceIndices1(1, 0)", 0},
      {"radius(1)", -1}, {"radius(-1)", -1}, {"radiusAdded(2048)", -1}, {"radiusAdded(-2147483647 - 1)", -1},
  };
  // Case holds the expected value as a float for both tables; whole numbers this small survive the
  // trip to float and back unchanged.
  for (const Case& c : kInts) EXPECT_EQ(runInt(c.expression), static_cast<int32_t>(c.expected)) << c.expression;
}

}  // namespace
}  // namespace kro
