#include "geometry/bsp/solid_bsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// One polygon: the square z = 0 as two triangles, normal (0, 0, 2).
void appendBspFloor(LinkedList<BspPolygon>& polygons) {
  BspPolygon& p = polygons.append()->payload;
  p.triangles.append(BspTriangle{{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}});
  p.triangles.append(BspTriangle{{{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}});
  p.normal = Vec3(0, 0, 2);
}

TEST(SolidBspTest, NoTreeContainsNothing) {
  SolidBsp bsp;
  EXPECT_EQ(bsp.root, nullptr);
  EXPECT_EQ(bsp.polygonCapacity, 0);
  EXPECT_EQ(bsp.vertexCapacity, 0);
  EXPECT_FALSE(bsp.containsPoint(0, 0, 0, Tolerances{}));
  LinkedList<BspPolygon> empty;
  EXPECT_EQ(SolidBsp::buildNode(empty, 1.0f, Tolerances{}), nullptr);
}

TEST(SolidBspTest, OnePolygonGivesEmptyFrontAndSolidBack) {
  LinkedList<BspPolygon> polygons;
  appendBspFloor(polygons);
  SolidBsp bsp;
  bsp.root = SolidBsp::buildNode(polygons, -1.0f, Tolerances{});
  ASSERT_NE(bsp.root, nullptr);
  EXPECT_EQ(bsp.root->kind, kSolidNodeSplit);
  EXPECT_EQ(bsp.root->plane[2], 2.0f);  // the normal as given
  EXPECT_EQ(bsp.root->front->kind, kSolidNodeEmpty);
  EXPECT_EQ(bsp.root->back->kind, kSolidNodeSolid);
  struct Case {
    float z;
    bool inside;
  };
  // Plane distance is 2z: a point on the plane, or less than the point
  // tolerance behind it, is in front.
  const Case kCases[] = {{1.0f, false}, {0.0f, false}, {-0.000004f, false}, {-0.00001f, true}, {-1.0f, true}};
  for (const Case& c : kCases) EXPECT_EQ(bsp.containsPoint(0.5f, 0.5f, c.z, Tolerances{}), c.inside) << c.z;
  // The tolerance handed down decides: 8e-6 behind is past the fine one.
  EXPECT_TRUE(bsp.containsPoint(0.5f, 0.5f, -0.000004f, kFineTolerances));
  bsp.planes.append(PlaneD(0, 0, 1, 0));
  bsp.destroy();
  EXPECT_EQ(bsp.root, nullptr);
  EXPECT_EQ(bsp.planes.count, 0);
}

TEST(SolidBspTest, UnitCubeHoldsItsCentre) {
  OwnedMesh owned;
  MeshObject& cube = owned.mesh;
  cube.makeBox(1, 1, 1);
  Vec3 c{};
  cube.boundingBoxCentre(c);
  SolidBsp bsp;
  bsp.buildFromMesh(cube, 1.0f, -1.0f, Tolerances{});
  EXPECT_TRUE(bsp.containsPoint(c.x, c.y, c.z, Tolerances{}));
  EXPECT_TRUE(bsp.containsPoint(c.x + 0.49f, c.y - 0.49f, c.z + 0.49f, Tolerances{}));
  EXPECT_FALSE(bsp.containsPoint(c.x + 2.0f, c.y, c.z, Tolerances{}));
  EXPECT_FALSE(bsp.containsPoint(c.x, c.y, c.z - 2.0f, Tolerances{}));
  // Six coplanar pairs: six regions in the face marks.
  uint32_t highest = 0;
  for (int32_t f = 0; f < cube.faceCount; ++f) highest = cube.faces[f].mark > highest ? cube.faces[f].mark : highest;
  EXPECT_EQ(highest, 6u);

  // The complement: the outside is solid.
  cube.clearMarks();
  SolidBsp outside;
  outside.buildFromMesh(cube, -1.0f, -1.0f, Tolerances{});
  EXPECT_FALSE(outside.containsPoint(c.x, c.y, c.z, Tolerances{}));
  EXPECT_TRUE(outside.containsPoint(c.x + 2.0f, c.y, c.z, Tolerances{}));
}

TEST(SolidBspTest, SplitSolidPolygonCases) {
  struct Case {
    const char* name;
    float buildSign;
    BspTriangle triangle;
    int frontCount;
    int backCount;
  };
  const float e = 0.0005f;
  const Case kCases[] = {
      {"all in front", 1.0f, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}, 1, 0},
      // On the plane: behind with build sign 1, in front with -1.
      {"coplanar, sign 1", 1.0f, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 0, 1},
      {"coplanar, sign -1", -1.0f, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 1, 0},
      {"one corner in front", 1.0f, {{{0, 0, 1}, {1, 0, -1}, {0, 1, -1}}}, 1, 2},
      {"two corners in front", 1.0f, {{{0, 0, -1}, {1, 0, 1}, {0, 1, 1}}}, 2, 1},
      {"crossings near the lone corner", 1.0f, {{{0, 0, -e}, {1, 0, 1 - e}, {0, 1, 1 - e}}}, 1, 0},
      // Touching the plane in one corner: the crossings are at the corner.
      {"one corner on the plane", -1.0f, {{{0, 0, 0}, {1, 0, -1}, {0, 1, -1}}}, 0, 1},
  };
  for (const Case& c : kCases) {
    LinkedList<BspTriangle> front;
    LinkedList<BspTriangle> back;
    splitSolidPolygon(c.buildSign, c.triangle, 0, 0, 1, 0, front, back, Tolerances{});
    EXPECT_EQ(front.count, c.frontCount) << c.name;
    EXPECT_EQ(back.count, c.backCount) << c.name;
  }
  // The centroid test reads the point tolerance.
  const BspTriangle low{{{0, 0, 0.000009f}, {1, 0, 0.000009f}, {0, 1, 0.000009f}}};
  EXPECT_FALSE(polygonCentroidInFront(low, 0, 0, 1, 0, Tolerances{}));
  EXPECT_TRUE(polygonCentroidInFront(low, 0, 0, 1, 0.00001f, Tolerances{}));
}

// Two corners on the plane and the third exactly at the threshold: no corner
// qualifies as lone, and the first crossing is 0/0. A crossing that is not a
// number never cuts; the triangle goes whole by its centroid, with no NaN corner.
TEST(SolidBspTest, UndefinedCrossingDoesNotCut) {
  const BspTriangle t{{{0, 0, 0}, {1, 0, 0}, {0, 1, -Tolerances{}.point}}};
  LinkedList<BspTriangle> front;
  LinkedList<BspTriangle> back;
  splitSolidPolygon(-1.0f, t, 0, 0, 1, 0, front, back, Tolerances{});
  EXPECT_EQ(front.count, 0);
  ASSERT_EQ(back.count, 1);
  for (const Vec3& c : back.head->payload.corners) EXPECT_FALSE(std::isnan(c.x) || std::isnan(c.y) || std::isnan(c.z));
}

// Vertices and faces of the caller's arrays for the face cut, with room to spare.
struct CutArrays {
  std::vector<MeshVertex> vertices;
  std::vector<TriangulatedFace> faces;

  CutArrays(std::initializer_list<Vec3> positions, std::initializer_list<std::initializer_list<uint32_t>> corners,
            size_t room) {
    vertices.resize(positions.size() + room);
    faces.resize(corners.size() + room);
    std::memset(vertices.data(), 0xCD, vertices.size() * sizeof(MeshVertex));
    std::memset(faces.data(), 0xCD, faces.size() * sizeof(TriangulatedFace));
    size_t i = 0;
    for (const Vec3& p : positions) {
      vertices[i].position = p;
      vertices[i++].worldPosition = p;
    }
    size_t f = 0;
    for (const auto& c : corners) {
      TriangulatedFace& face = faces[f++];
      face.v[0] = c.begin()[0];
      face.v[1] = c.begin()[1];
      face.v[2] = c.begin()[2];
      face.mark = 0;
      face.cut = 0;
      face.texture = 7;
      face.uvMap0 = 8;
      face.material = 9;
    }
  }
};

TEST(SolidBspTest, SplitPolygonsCutsAFaceIntoThreeTaggedPieces) {
  LinkedList<BspPolygon> polygons;
  appendBspFloor(polygons);
  SolidBsp bsp;
  bsp.root = SolidBsp::buildNode(polygons, 1.0f, Tolerances{});
  // Face 0 crosses z = 0 (one corner above), face 1 lies below, face 2 above.
  CutArrays arrays({{0, 0, 1}, {2, 0, -1}, {0, 2, -1}, {0, 0, -2}, {1, 0, -2}, {0, 0, 3}, {1, 0, 3}},
                   {{0, 1, 2}, {3, 4, 2}, {5, 6, 0}}, 4);
  bsp.polygons = arrays.faces.data();
  bsp.vertices = arrays.vertices.data();
  bsp.polygonCount = 3;
  bsp.vertexCount = 7;
  bsp.polygonCapacity = 7;
  bsp.vertexCapacity = 11;
  bsp.splitPolygons(0, 0, bsp.root, -1.0f, Tolerances{});
  ASSERT_EQ(bsp.polygonCount, 5);
  ASSERT_EQ(bsp.vertexCount, 9);
  const TriangulatedFace* f = arrays.faces.data();
  // (A, I1, I2) stays in place, outside; (I2, I1, B) and (I2, B, C) follow.
  struct Expect {
    uint32_t v0, v1, v2;
    uint16_t mark;
    uint8_t cut;
  };
  const Expect kExpected[] = {{0, 7, 8, kSolidCutOutside, 1},
                              {3, 4, 2, kSolidCutInside, 0},
                              {5, 6, 0, kSolidCutOutside, 0},
                              {8, 7, 1, kSolidCutInside, 1},
                              {8, 1, 2, kSolidCutInside, 1}};
  for (int r = 0; r < 5; ++r) {
    const Expect& e = kExpected[r];
    EXPECT_EQ(f[r].v[0], e.v0) << r;
    EXPECT_EQ(f[r].v[1], e.v1) << r;
    EXPECT_EQ(f[r].v[2], e.v2) << r;
    EXPECT_EQ(f[r].mark, e.mark) << r;
    EXPECT_EQ(f[r].cut, e.cut) << r;
    if (e.cut == 0) continue;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f[r].vp[i], &arrays.vertices[f[r].v[i]]);
  }
  for (int r = 3; r < 5; ++r) {
    EXPECT_EQ(f[r].texture, 7);
    EXPECT_EQ(f[r].uvMap0, 8);
    EXPECT_EQ(f[r].material, 9);
  }
  expectVec(arrays.vertices[7].worldPosition, 1, 0, 0);
  expectVec(arrays.vertices[8].position, 0, 1, 0);
  EXPECT_EQ(arrays.vertices[8].flag, 0);
}

// No room for the two pieces or the two vertices: the crossing face is left
// whole, tagged outside, and nothing past either capacity is written.
TEST(SolidBspTest, SplitPolygonsRespectsCapacities) {
  struct Case {
    int32_t polygonRoom;
    int32_t vertexRoom;
    bool cut;
  };
  const Case kCases[] = {{0, 2, false}, {1, 2, false}, {2, 0, false}, {2, 1, false}, {2, 2, true}};
  LinkedList<BspPolygon> polygons;
  appendBspFloor(polygons);
  SolidBsp bsp;
  bsp.root = SolidBsp::buildNode(polygons, 1.0f, Tolerances{});
  for (const Case& c : kCases) {
    CutArrays arrays({{0, 0, 1}, {2, 0, -1}, {0, 2, -1}}, {{0, 1, 2}}, 4);
    const std::vector<TriangulatedFace> before = arrays.faces;
    const std::vector<MeshVertex> beforeVertices = arrays.vertices;
    bsp.polygons = arrays.faces.data();
    bsp.vertices = arrays.vertices.data();
    bsp.polygonCount = 1;
    bsp.vertexCount = 3;
    bsp.polygonCapacity = 1 + c.polygonRoom;
    bsp.vertexCapacity = 3 + c.vertexRoom;
    bsp.splitPolygons(0, 0, bsp.root, -1.0f, Tolerances{});
    EXPECT_EQ(bsp.polygonCount, c.cut ? 3 : 1);
    EXPECT_EQ(bsp.vertexCount, c.cut ? 5 : 3);
    if (!c.cut) {
      EXPECT_EQ(arrays.faces[0].mark, kSolidCutOutside);
      EXPECT_EQ(arrays.faces[0].cut, 0);
      EXPECT_EQ(arrays.faces[0].v[1], 1u);
    }
    for (size_t r = bsp.polygonCapacity; r < arrays.faces.size(); ++r) {
      EXPECT_EQ(std::memcmp(&arrays.faces[r], &before[r], sizeof(TriangulatedFace)), 0) << r;
    }
    for (size_t v = bsp.vertexCapacity; v < arrays.vertices.size(); ++v) {
      EXPECT_EQ(std::memcmp(&arrays.vertices[v], &beforeVertices[v], sizeof(MeshVertex)), 0) << v;
    }
  }
}

// A chain of planes z = -level, each with its solid side further down: a face
// below them all waits at every depth. From depth 32,767 on no tag is left: a
// solid leaf there is never reached and the face ends outside; a face that
// finished outside at the first level stays so.
TEST(SolidBspTest, SplitPolygonsStopsWhereTagsRunOut) {
  struct Case {
    int32_t levels;
    uint16_t mark;
  };
  const Case kCases[] = {{100, kSolidCutInside}, {32766, kSolidCutInside}, {32767, kSolidCutOutside}};
  for (const Case& c : kCases) {
    SolidBsp bsp;
    SolidNode** slot = &bsp.root;
    for (int32_t level = 0; level < c.levels; ++level) {
      SolidNode* const empty = new SolidNode{nullptr, nullptr, {0, 0, 0, 0}, kSolidNodeEmpty};
      *slot = new SolidNode{empty, nullptr, {0, 0, 1, 0}, kSolidNodeSplit};
      slot = &(*slot)->back;
    }
    *slot = new SolidNode{nullptr, nullptr, {0, 0, 0, 0}, kSolidNodeSolid};
    CutArrays arrays({{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}, {3, 4, 5}}, 0);
    bsp.polygons = arrays.faces.data();
    bsp.vertices = arrays.vertices.data();
    bsp.polygonCount = 2;
    bsp.vertexCount = 6;
    bsp.splitPolygons(0, 0, bsp.root, -1.0f, Tolerances{});
    EXPECT_EQ(arrays.faces[0].mark, c.mark) << c.levels;
    EXPECT_EQ(arrays.faces[1].mark, kSolidCutOutside) << c.levels;
  }
}

TEST(SolidBspTest, OutlinesBuildTheLightVolume) {
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  buildMesh(mesh, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2}});
  mesh.updateWorldTransform();
  struct Outline {
    LinkedList<int32_t>* vertices;
  };
  LinkedList<int32_t> loop;
  for (const int32_t i : {0, 3, 2, 1, 99}) loop.append(i);  // 99 lies outside the mesh: its edges are skipped
  LinkedList<Outline> outlines;
  outlines.append(Outline{&loop});
  outlines.append(Outline{nullptr});
  SolidBsp bsp;
  bsp.buildFromOutlines(mesh, outlines, -1.0f, 1.0f, 0, 0, 4, Tolerances{});
  ASSERT_NE(bsp.root, nullptr);
  int splits = 0;
  for (const SolidNode* n = bsp.root; n->kind == kSolidNodeSplit; n = n->back) ++splits;
  EXPECT_EQ(splits, 3);  // the edges 0-3, 3-2 and 2-1
  // Every plane passes through the light.
  for (const SolidNode* n = bsp.root; n->kind == kSolidNodeSplit; n = n->back) {
    EXPECT_NEAR(n->plane[2] * 4 + n->plane[3], 0.0f, 1e-6f);
  }
  EXPECT_TRUE(bsp.containsPoint(0, 0, -2, Tolerances{}));
  EXPECT_TRUE(bsp.containsPoint(0.9f, 0.9f, 0.1f, Tolerances{}));
  EXPECT_FALSE(bsp.containsPoint(3, 0, 0, Tolerances{}));
  EXPECT_FALSE(bsp.containsPoint(0, 3, 0, Tolerances{}));
}

}  // namespace
}  // namespace kro
