/*
 * Checks how polygon loops are edited and cut into triangles, from single list operations up to
 * whole regions with holes. The region tests place mesh vertices, append index loops to a set and
 * run it through the triangulator, then judge the output by face count, signed area and facing.
 * The other tests call one loop operation directly and compare its answer or the indices it
 * leaves. The failure flag, the face tag and the crossing mode are globals, reset by the fixture
 * before each test. Outer loops run clockwise seen from +z and holes the other way, except where a
 * test wants the wrong winding.
 */
#include "geometry/polygon/polygon_loops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "geometry/tolerances.h"

namespace kro {
namespace {

// Normal of the plane z = 0, in which all the polygons here lie. Their winding is judged against
// it.
const Vec3 kUp(0.0f, 0.0f, 1.0f);

// Vertex i of the result is the i-th position, so the loops can name corners by their place in the
// list.
std::vector<MeshVertex> makeVertices(std::initializer_list<Vec3> positions) {
  std::vector<MeshVertex> vertices(positions.size());
  std::memset(vertices.data(), 0, vertices.size() * sizeof(MeshVertex));
  size_t i = 0;
  for (const Vec3& p : positions) {
    vertices[i].position = p;
    // The two coordinate sets scale differently and uv1 flips y, so a swapped or half-copied set
    // shows up. The point (2, 2) gets uv0 (1, 0.5) and uv1 (2, -2).
    vertices[i].uv0 = Vec2(p.x * 0.5f, p.y * 0.25f);
    vertices[i].uv1 = Vec2(p.x, -p.y);
    ++i;
  }
  return vertices;
}

// Clears first, so one loop can serve several checks in a test. The order of the indices is the
// winding.
void fillLoop(PolygonLoop& loop, std::initializer_list<uint32_t> indices) {
  clearLoop(loop);
  for (uint32_t v : indices) loop.indices.append(v);
}

// The list ends in null instead of running round, so the closing edge from the last index to the
// first is only implied.
std::vector<uint32_t> loopIndices(const PolygonLoop& loop) {
  std::vector<uint32_t> out;
  for (const auto* node = loop.indices.head; node != nullptr; node = node->next) {
    out.push_back(node->payload);
  }
  return out;
}

// Output arrays of one triangulation with its counts.
struct Output {
  // The triangulator gets bare pointers with no capacity, so the arrays must be large enough
  // beforehand. The largest result here, the comb, needs 12 vertices and 10 faces.
  std::vector<MeshVertex> vertices = std::vector<MeshVertex>(64);
  std::vector<TriangulatedFace> faces = std::vector<TriangulatedFace>(64);
  // Both counts are running totals: a call appends behind them and raises them, so a fresh Output
  // must start at zero.
  int32_t vertexCount = 0;
  int32_t faceCount = 0;

  Output() {
    std::memset(vertices.data(), 0, vertices.size() * sizeof(MeshVertex));
    std::memset(faces.data(), 0, faces.size() * sizeof(TriangulatedFace));
  }

  // Twice the area of face f, signed by how its normal (P2 - P0) x (P1 - P0)
  // faces kUp.
  float turn(int f) const {
    // For P0 (0, 0), P1 (0, 1), P2 (1, 1) the edges are a = (1, 1) and b = (0, 1), and z = 1 * 1 -
    // 1 * 0 = 1, twice the area of 0.5. A clockwise face is therefore positive.
    const Vec3& p0 = vertices[faces[f].v[0]].position;
    const Vec3& p1 = vertices[faces[f].v[1]].position;
    const Vec3& p2 = vertices[faces[f].v[2]].position;
    const Vec3 a = p2.minus(p0.x, p0.y, p0.z);
    const Vec3 b = p1.minus(p0.x, p0.y, p0.z);
    return a.cross(b.x, b.y, b.z).z;
  }

  // A valid triangulation of a region gives the region's area.
  float signedArea() const {
    // A face turned the wrong way subtracts its area, so a flipped triangle lowers the sum.
    float area = 0.0f;
    for (int f = 0; f < faceCount; ++f) area += 0.5f * turn(f);
    return area;
  }

  // A face without area fails as well. With no faces the answer is true, so it means something
  // only beside a check of faceCount.
  bool everyFaceFacesUp() const {
    for (int f = 0; f < faceCount; ++f) {
      if (turn(f) <= 0.0f) return false;
    }
    return true;
  }
};

// Uses up the loops: the set is empty afterwards and must be filled again for another run. The
// numbers 7, 8, 9 and 3 come back in each face as texture, uvMap0, uvMap1 and material.
void triangulate(const std::vector<MeshVertex>& vertices, PolygonLoopSet& loops, Output& out) {
  triangulateLoops(vertices.data(), loops, kUp, out.vertices.data(), out.faces.data(),
                   out.vertexCount, out.faceCount, 7, 8, 9, 3, Tolerances{});
}

class PolygonLoopsTest : public ::testing::Test {
 protected:
  // Globals outlive a test: the counter-clockwise case leaves the failure flag at 1, the tag test
  // leaves 42 and the crossing test leaves strict mode. Without the reset, results would depend on
  // test order.
  void SetUp() override {
    triangulationFailed = 0;
    triangulationTag = 0;
    loopCrossingMode = LoopCrossing::normal;
  }
};

// A convex loop of n vertices gives n - 2 faces, here 4 from 6, and face f is (0, f + 1, f + 2).
TEST_F(PolygonLoopsTest, ConvexLoopIsFannedFromItsFirstVertex) {
  // A clockwise hexagon seen from +z.
  const auto vertices = makeVertices({{0, 0, 0}, {-1, 1, 0}, {0, 2, 0}, {2, 2, 0}, {3, 1, 0},
                                      {2, 0, 0}});
  PolygonLoopSet loops;
  fillLoop(loops.append()->payload, {0, 1, 2, 3, 4, 5});
  Output out;
  triangulate(vertices, loops, out);
  ASSERT_EQ(out.faceCount, 4);
  EXPECT_EQ(out.vertexCount, 6);
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(out.faces[f].v[0], 0u);
    EXPECT_EQ(out.faces[f].v[1], static_cast<uint32_t>(f + 1));
    EXPECT_EQ(out.faces[f].v[2], static_cast<uint32_t>(f + 2));
    EXPECT_EQ(out.faces[f].texture, 7);
    EXPECT_EQ(out.faces[f].uvMap0, 8);
    EXPECT_EQ(out.faces[f].uvMap1, 9);
    EXPECT_EQ(out.faces[f].material, 3);
  }
  // The middle square of side 2 gives 4, and the two side triangles, base 2 and height 1, give 1
  // each.
  EXPECT_NEAR(out.signedArea(), 6.0f, 1e-5f);
  EXPECT_EQ(triangulationFailed, 0);
  EXPECT_EQ(loops.count, 0);
  // Output vertices take position and both coordinate sets.
  EXPECT_FLOAT_EQ(out.vertices[3].position.x, 2.0f);
  EXPECT_FLOAT_EQ(out.vertices[3].uv0.y, 0.5f);
  EXPECT_FLOAT_EQ(out.vertices[3].uv1.y, -2.0f);
}

// The loops hold indices into positions. The expected counts describe the output, which can be
// smaller than the input: the hole that is too small leaves 4 of 8 vertices.
struct RegionCase {
  const char* name;
  std::vector<Vec3> positions;
  std::vector<std::vector<uint32_t>> loops;
  int faces;
  int vertices;
  float area;
};

TEST_F(PolygonLoopsTest, RegionsAreCoveredByFacesThatFaceTheNormal) {
  // Joining a hole of 4 to a square of 4 repeats both bridge ends, so the loop has 10 entries and
  // gives 10 - 2 = 8 faces, yet still only 8 output vertices. The area is 9 - 1 = 8. The comb is 5
  // * 3 = 15 less two notches of 1 * 2, which leaves 11 with 12 - 2 = 10 faces.
  const RegionCase kCases[] = {
      {"L shape, reflex corner cut by ears",
       {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}},
       {{0, 1, 2, 3, 4, 5}},
       4, 6, 3.0f},
      {"square with a square hole",
       {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
       {{0, 1, 2, 3}, {4, 5, 6, 7}},
       8, 8, 8.0f},
      {"hole given before the outer loop",
       {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
       {{4, 5, 6, 7}, {0, 1, 2, 3}},
       8, 8, 8.0f},
      {"hole too small to keep",
       {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, {1, 1, 0}, {1.008f, 1, 0}, {1.008f, 1.008f, 0},
        {1, 1.008f, 0}},
       {{0, 1, 2, 3}, {4, 5, 6, 7}},
       2, 4, 9.0f},
      {"straight run dropped before clipping",
       {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}},
       {{0, 1, 2, 3, 4}},
       2, 4, 4.0f},
      {"comb with two notches",
       {{0, 0, 0}, {0, 3, 0}, {1, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 3, 0}, {3, 3, 0}, {3, 1, 0},
        {4, 1, 0}, {4, 3, 0}, {5, 3, 0}, {5, 0, 0}},
       {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
       10, 12, 11.0f},
  };
  for (const RegionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<MeshVertex> vertices(c.positions.size());
    std::memset(vertices.data(), 0, vertices.size() * sizeof(MeshVertex));
    for (size_t i = 0; i < c.positions.size(); ++i) vertices[i].position = c.positions[i];
    PolygonLoopSet loops;
    for (const auto& indices : c.loops) {
      PolygonLoop& loop = loops.append()->payload;
      for (uint32_t v : indices) loop.indices.append(v);
    }
    // SetUp runs once for the whole table, so the flag is cleared here to keep one case's failure
    // out of the next.
    triangulationFailed = 0;
    Output out;
    triangulate(vertices, loops, out);
    EXPECT_EQ(out.faceCount, c.faces);
    EXPECT_EQ(out.vertexCount, c.vertices);
    EXPECT_NEAR(out.signedArea(), c.area, 1e-4f);
    EXPECT_TRUE(out.everyFaceFacesUp());
    EXPECT_EQ(triangulationFailed, 0);
    EXPECT_EQ(loops.count, 0);
  }
}

// A hole that runs twice round its square: every vertex has a twin within
// coplanarTolerance, so none may carry a bridge and the hole stays unjoined.
// The outer region's triangles would cover it: the run reports failure.
TEST_F(PolygonLoopsTest, HoleLeftWithoutBridgeFailsTheTriangulation) {
  // Shifts the second lap along x, so vertices 8 to 11 lie 0.0005 from 4 to 7.
  const float e = 0.0005f;
  const auto vertices = makeVertices({{0, 0, 0}, {0, 6, 0}, {6, 6, 0}, {6, 0, 0},
                                      {2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0},
                                      {2 + e, 2, 0}, {4 + e, 2, 0}, {4 + e, 4, 0}, {2 + e, 4, 0}});
  PolygonLoopSet loops;
  fillLoop(loops.append()->payload, {0, 1, 2, 3});
  fillLoop(loops.append()->payload, {4, 5, 6, 7, 8, 9, 10, 11});
  Output out;
  triangulate(vertices, loops, out);
  EXPECT_EQ(out.faceCount, 2);  // the outer square alone
  EXPECT_EQ(triangulationFailed, 1);
  // The set is emptied on failure too, so the caller can't retry with the same loops.
  EXPECT_EQ(loops.count, 0);
}

// Three indices are not enough by themselves: these points lie on one line and enclose nothing.
// Having nothing to cut does not count as a failure, so the flag stays 0.
TEST_F(PolygonLoopsTest, TooFewVerticesProduceNothing) {
  const auto vertices = makeVertices({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}});
  for (const auto& indices : {std::vector<uint32_t>{}, std::vector<uint32_t>{0, 1},
                              std::vector<uint32_t>{0, 1, 2}}) {
    PolygonLoop loop;
    for (uint32_t v : indices) loop.indices.append(v);
    Output out;
    clipEars(vertices.data(), loop, kUp, out.vertices.data(), out.faces.data(), out.vertexCount,
             out.faceCount, LoopFaceFields{0, 0, 0, 0, true}, Tolerances{});
    EXPECT_EQ(out.faceCount, 0);
    EXPECT_EQ(triangulationFailed, 0);
  }
}

// The winding is not corrected. Faces are still written, each with area -0.5, so a caller must
// read the flag and not take output as success.
TEST_F(PolygonLoopsTest, CounterClockwiseLoopIsFannedAndReportedFailed) {
  const auto vertices = makeVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  PolygonLoopSet loops;
  fillLoop(loops.append()->payload, {0, 1, 2, 3});
  Output out;
  triangulate(vertices, loops, out);
  EXPECT_EQ(out.faceCount, 2);
  EXPECT_EQ(out.faces[0].v[0], 0u);
  EXPECT_NEAR(out.signedArea(), -1.0f, 1e-5f);
  EXPECT_EQ(triangulationFailed, 1);
}

TEST_F(PolygonLoopsTest, OutputGrowsAcrossCallsAndEntriesSetTheTag) {
  const auto vertices = makeVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  Output out;
  // A value the calls don't pass, so a field left alone can be told from one that was written.
  out.faces[0].uvMap1 = -5;
  out.faces[1].uvMap1 = -5;
  PolygonLoopSet loops;
  fillLoop(loops.append()->payload, {0, 1, 2, 3});
  // A stale tag: if the CSG entry let it through, its faces would carry the mark 99.
  triangulationTag = 99;
  triangulateLoopsForCsg(vertices.data(), loops, kUp, out.vertices.data(), out.faces.data(),
                         out.vertexCount, out.faceCount, 4, 5, 6, Tolerances{});
  // The first call emptied the set, so the same square has to be added again.
  fillLoop(loops.append()->payload, {0, 1, 2, 3});
  triangulateLoopsForShadows(vertices.data(), loops, kUp, out.vertices.data(), out.faces.data(),
                             out.vertexCount, out.faceCount, 10, 11, 12, 13, 42, Tolerances{});
  ASSERT_EQ(out.faceCount, 4);
  // The second call adds its own 4 vertices although the positions are the same; nothing is shared
  // between calls.
  EXPECT_EQ(out.vertexCount, 8);
  EXPECT_EQ(triangulationTag, 42);
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(out.faces[f].mark, 0);
    EXPECT_EQ(out.faces[f].texture, 4);
    EXPECT_EQ(out.faces[f].uvMap0, 5);
    EXPECT_EQ(out.faces[f].uvMap1, -5);  // the CSG entry leaves it alone
    EXPECT_EQ(out.faces[f].material, 6);
  }
  for (int f = 2; f < 4; ++f) {
    EXPECT_EQ(out.faces[f].mark, 42);
    EXPECT_EQ(out.faces[f].texture, 10);
    EXPECT_EQ(out.faces[f].uvMap1, 12);
    EXPECT_EQ(out.faces[f].material, 13);
    EXPECT_GE(out.faces[f].v[0], 4u);  // indices into the second call's vertices
  }
}

// The numbers 1 and 2 are positions counted from 0. Position 2 of the hole holds 6, so after outer
// vertex 1 the hole runs 6, 7, 4, 5, returns to 6, then to 1, and the outer loop goes on. The
// length is 4 + 4 + 2 = 10.
TEST_F(PolygonLoopsTest, SpliceJoinsHoleThroughDoubledBridgeEnds) {
  PolygonLoop outer;
  PolygonLoop hole;
  fillLoop(outer, {0, 1, 2, 3});
  fillLoop(hole, {4, 5, 6, 7});
  spliceHoleIntoLoop(outer, 1, hole, 2);
  EXPECT_EQ(loopIndices(outer), (std::vector<uint32_t>{0, 1, 6, 7, 4, 5, 6, 1, 2, 3}));
  // The hole's entries are copied, not moved, so its loop stays as it was.
  EXPECT_EQ(loopIndices(hole), (std::vector<uint32_t>{4, 5, 6, 7}));
}

TEST_F(PolygonLoopsTest, InsertionCursorStartsAtTheFrontAndFollowsInserts) {
  PolygonLoop loop;
  fillLoop(loop, {1, 2});
  // With no cursor set, 7 goes to the front and becomes the cursor, so 8 lands behind it and not
  // before it.
  insertLoopVertexAfterCursor(loop, 7);
  insertLoopVertexAfterCursor(loop, 8);
  EXPECT_EQ(loopIndices(loop), (std::vector<uint32_t>{7, 8, 1, 2}));
  // Removing the cursor's node drops the cursor; emptying the loop too.
  removeLoopVertexAt(loop, 1);
  insertLoopVertexAfterCursor(loop, 9);
  EXPECT_EQ(loopIndices(loop), (std::vector<uint32_t>{9, 7, 1, 2}));
  loop.indices.clear();
  insertLoopVertexAfterCursor(loop, 5);
  EXPECT_EQ(loopIndices(loop), (std::vector<uint32_t>{5}));
  PolygonLoop copy;
  fillLoop(copy, {3});
  // The first argument is the target, and its old content, 3, is replaced.
  copyLoop(copy, loop);
  EXPECT_EQ(loopIndices(copy), (std::vector<uint32_t>{5}));
}

// Popping from an empty set does nothing. Index 4 is one past the last of four loops and also
// changes nothing. Removing index 1 takes the loop of 2s, the pops take 1 and 4, and 3 remains.
TEST_F(PolygonLoopsTest, LoopSetRemovalsIgnoreMissingLoops) {
  PolygonLoopSet loops;
  popBackLoop(loops);
  popFrontLoop(loops);
  for (uint32_t v : {1u, 2u, 3u, 4u}) fillLoop(loops.append()->payload, {v, v});
  removeLoopNode(loops, 4);
  EXPECT_EQ(loops.count, 4);
  removeLoopNode(loops, 1);
  popFrontLoop(loops);
  popBackLoop(loops);
  ASSERT_EQ(loops.count, 1);
  EXPECT_EQ(loops.head->payload.indices.head->payload, 3u);
}

TEST_F(PolygonLoopsTest, CleanupsDropStraightShortAndSpikeCorners) {
  // 0..4: a square with a midpoint on its left side; 5 a spike tip above 3;
  // 6 a point a hair after 3.
  const auto vertices = makeVertices({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0},
                                      {2, 3, 0}, {2, 2.0005f, 0}});
  PolygonLoop loop;
  fillLoop(loop, {0, 1, 2, 3, 4});
  // Vertex 1 lies on the straight line from 0 to 2 and is dropped; the four true corners keep
  // their order.
  removeCollinearLoopVertices(loop, vertices.data(), Tolerances{});
  EXPECT_EQ(loopIndices(loop), (std::vector<uint32_t>{0, 2, 3, 4}));

  // The short edge 3 -> 6 loses 3; straight runs stay, the spike 3 -> 5 -> 4
  // loses its tip.
  fillLoop(loop, {0, 1, 2, 3, 6, 4});
  removeShortLoopEdges(loop, vertices.data(), Tolerances{});
  EXPECT_EQ(loopIndices(loop), (std::vector<uint32_t>{0, 1, 2, 6, 4}));
  fillLoop(loop, {0, 1, 2, 3, 5, 4});
  removeShortLoopEdges(loop, vertices.data(), Tolerances{});
  EXPECT_EQ(loopIndices(loop), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

// The fields a and b are vertex indices of the segment's ends; normal and strict are the answers
// expected in each mode.
struct CrossingCase {
  const char* name;
  uint32_t a;
  uint32_t b;
  bool normal;
  bool strict;
};

TEST_F(PolygonLoopsTest, SegmentCrossingInBothModes) {
  // 0..3 a square of side 2; the rest are segment ends.
  const auto vertices = makeVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {1, -1, 0},
                                      {1, 3, 0}, {3, 1, 0}, {4, 1, 0}, {1, 0, 0}, {-1, -1, 0},
                                      {1, 1, 0}, {0, -1, 0}, {0, -0.5f, 0}});
  PolygonLoop loop;
  fillLoop(loop, {0, 1, 2, 3});
  // The modes differ on contact without a clean cut. Segment 4 to 8 stops at (1, 0) on the bottom
  // side, and 9 to 10 passes through corner 0: only strict counts them. Strict also counts 11 to
  // 12, which lies on the line x = 0 but ends 0.5 short of the square. A segment that starts at a
  // loop vertex, as 0 to 10 does, is not blocked by the sides meeting there in either mode.
  const CrossingCase kCases[] = {
      {"through two sides", 4, 5, true, true},
      {"outside", 6, 7, false, false},
      {"ends on a side", 4, 8, false, true},
      {"through a corner", 9, 10, false, true},
      {"along a side's line", 11, 12, false, true},
      {"from a loop vertex", 0, 10, false, false},
  };
  for (const CrossingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The mode is read from a global, not passed, so it must be set before each call.
    loopCrossingMode = LoopCrossing::normal;
    EXPECT_EQ(segmentCrossesLoop(vertices.data(), loop, kUp, c.a, c.b), c.normal);
    loopCrossingMode = LoopCrossing::strict;
    EXPECT_EQ(segmentCrossesLoop(vertices.data(), loop, kUp, c.a, c.b), c.strict);
  }
}

TEST_F(PolygonLoopsTest, TriangleContainmentIsStrict) {
  // Triangle 0-1-2 runs clockwise about +z; 3 inside, 4 outside, 5 on side
  // 1-2, 6 within the edge tolerance of side 0-1.
  const auto vertices = makeVertices({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0.5f, 0.5f, 0},
                                      {3, 3, 0}, {1, 1, 0}, {0.0005f, 0.5f, 0}});
  struct Case {
    uint32_t extra;
    bool inside;
  };
  for (const Case& c : {Case{3, true}, Case{4, false}, Case{5, false}, Case{6, false}}) {
    PolygonLoop loop;
    // The loop also holds the triangle's own corners, so the false cases show that these don't
    // count as contained.
    fillLoop(loop, {0, 1, 2, c.extra});
    EXPECT_EQ(triangleContainsLoopVertex(vertices.data(), loop, kUp, 0, 1, 2), c.inside)
        << c.extra;
  }
  PolygonLoop loop;
  fillLoop(loop, {0, 1, 2, 3});
  // With two equal corners the triangle has no area and contains nothing.
  EXPECT_FALSE(triangleContainsLoopVertex(vertices.data(), loop, kUp, 0, 0, 2));
}

TEST_F(PolygonLoopsTest, NearCountsAndDegenerateCorners) {
  // 4 sits on 1 within coplanarTolerance.
  const auto vertices = makeVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                      {0, 1.0005f, 0}, {2, 0, 0}, {0.5f, 0, 0}});
  PolygonLoop loop;
  fillLoop(loop, {0, 1, 2, 3});
  EXPECT_EQ(countNearLoopVertices(loop, vertices.data(), 0, Tolerances{}.coplanar), 2);  // the first counts twice
  // The count includes the vertex itself, so 1 means that it has no neighbour within the
  // tolerance.
  EXPECT_EQ(countNearLoopVertices(loop, vertices.data(), 1, Tolerances{}.coplanar), 1);
  // Vertex 5 is not in the loop and lies 1 away from the nearest entry, so not even itself is
  // counted.
  EXPECT_EQ(countNearLoopVertices(loop, vertices.data(), 5, Tolerances{}.coplanar), 0);
  fillLoop(loop, {0, 1, 2, 3, 4});
  EXPECT_EQ(countNearLoopVertices(loop, vertices.data(), 4, Tolerances{}.coplanar), 2);
  // Corner 1 is a plain right angle; what makes it degenerate is its twin 4, 0.0005 away. The
  // corner comes first in the arguments, then its two neighbours.
  EXPECT_TRUE(isDegenerateLoopCorner(loop, vertices.data(), 1, 0, 2, Tolerances{}.coplanar));
  EXPECT_FALSE(isDegenerateLoopCorner(loop, vertices.data(), 2, 1, 3, Tolerances{}.coplanar));
  // Both edges leave 3 towards -x: a spike.
  EXPECT_TRUE(isDegenerateLoopCorner(loop, vertices.data(), 3, 0, 6, Tolerances{}.coplanar));
  // Here the edges leave 3 in opposite directions, towards 0 and 5. A straight run is not a spike.
  EXPECT_FALSE(isDegenerateLoopCorner(loop, vertices.data(), 3, 0, 5, Tolerances{}.coplanar));
  PolygonLoop empty;
  EXPECT_EQ(countNearLoopVertices(empty, vertices.data(), 0, Tolerances{}.coplanar), 0);
}

TEST_F(PolygonLoopsTest, VertexBeyondPlaneSkipsTheEdgeEnds) {
  const auto vertices = makeVertices({{0, 0, 0}, {0, 2, 0}, {0.0005f, 1, 0}, {0.01f, 1, 0}});
  PolygonLoop loop;
  fillLoop(loop, {0, 1, 2});
  // Plane x = 0 with its normal along +x; vertex 2 is within the tolerance.
  EXPECT_FALSE(loopHasVertexBeyondPlane(vertices.data(), loop, 1, 0, 0, 0, 0, 1));
  fillLoop(loop, {0, 1, 2, 3});
  // Vertex 3 lies 0.01 beyond the plane, past the tolerance, and is not one of the skipped ends 0
  // and 1.
  EXPECT_TRUE(loopHasVertexBeyondPlane(vertices.data(), loop, 1, 0, 0, 0, 0, 1));
  // Now 3 is an edge end and is skipped. Of the vertices still tested, 0 lies on the plane and 2
  // is within the tolerance.
  EXPECT_FALSE(loopHasVertexBeyondPlane(vertices.data(), loop, 1, 0, 0, 0, 3, 1));
}

}  // namespace
}  // namespace kro
