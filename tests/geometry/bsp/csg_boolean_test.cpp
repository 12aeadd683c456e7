#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

double faceArea(const MeshObject& mesh, int32_t f) {
  const Vec3& a = mesh.vertices[mesh.faces[f].v[0]].position;
  const Vec3& b = mesh.vertices[mesh.faces[f].v[1]].position;
  const Vec3& c = mesh.vertices[mesh.faces[f].v[2]].position;
  const Vec3 ab = b.minus(a.x, a.y, a.z);
  const Vec3 ac = c.minus(a.x, a.y, a.z);
  return 0.5 * ab.cross(ac.x, ac.y, ac.z).length();
}

double totalArea(const MeshObject& mesh) {
  double area = 0.0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) area += faceArea(mesh, f);
  return area;
}

// A box of side 2 placed at pos.
void boxAt(MeshObject& mesh, float x, float y, float z, float side = 2.0f) {
  mesh.makeBox(side, side, side);
  mesh.POS.set(x, y, z);
}

// Owns a result that may be null.
struct MaybeResult {
  MeshObject* mesh;
  explicit MaybeResult(MeshObject* m) : mesh(m) {}
  ~MaybeResult() {
    if (mesh == nullptr) return;
    mesh->freeMeshData();
    delete mesh;
  }
  MaybeResult(const MaybeResult&) = delete;
  MaybeResult& operator=(const MaybeResult&) = delete;
};

void expectEmptyWorkState(const SolidBsp& bsp) {
  EXPECT_EQ(bsp.root, nullptr);
  EXPECT_EQ(bsp.workVertices.count, 0);
  EXPECT_EQ(bsp.insideFaces.count, 0);
  EXPECT_EQ(bsp.outsideFaces.count, 0);
  EXPECT_EQ(bsp.pieceFaces.count, 0);
  EXPECT_EQ(bsp.planes.count, 0);
  EXPECT_EQ(bsp.vertexCount, 0);
}

// Two boxes of side 2 overlapping in a unit cube: A's surface outside B is
// 24 less three unit squares, inside B those three squares.
TEST(CsgBoolean, OverlappingBoxesKeepTheRightArea) {
  struct Case {
    int32_t mode;
    float signA;
    double area;
  };
  const Case kCases[] = {
      {2, +1.0f, 21.0},  // outside B
      {1, +1.0f, 3.0},   // inside B
      {7, +1.0f, 3.0},   // any other mode: inside
      {2, -1.0f, 3.0},   // B turned inside out: outside of it is inside B
  };
  SolidBsp bsp;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " signA " << c.signA);
    OwnedMesh a;
    OwnedMesh b;
    boxAt(a.mesh, 1, 1, 1);
    boxAt(b.mesh, 2, 2, 2);
    a.mesh.setFaceTexture(5);
    MaybeResult result(bsp.csgBoolean(a.mesh, b.mesh, c.mode, c.signA, +1.0f, Tolerances{}));
    ASSERT_NE(result.mesh, nullptr);
    EXPECT_NEAR(totalArea(*result.mesh), c.area, 1e-4);
    expectVec(result.mesh->POS, 1, 1, 1);
    expectPointersInto(*result.mesh);
    for (int32_t f = 0; f < result.mesh->faceCount; ++f) EXPECT_EQ(result.mesh->faces[f].texture, 5);
    expectEmptyWorkState(bsp);
  }
}

// Wholly inside, wholly outside, and an empty B: each row gives null or a
// copy of the welded A (12 faces).
TEST(CsgBoolean, NothingCutGivesNullOrTheWeldedA) {
  struct Case {
    const char* name;
    float bSide;  // 0: B has no faces
    float bPos;
    int32_t mode;
    int32_t faces;  // -1: null
  };
  const Case kCases[] = {
      {"A inside B, mode 2", 10, 0, 2, -1},  {"A inside B, mode 1", 10, 0, 1, 12},
      {"A inside B, mode 3", 10, 0, 3, -1},  {"A outside B, mode 2", 2, 10, 2, 12},
      {"A outside B, mode 1", 2, 10, 1, -1}, {"A outside B, mode 3", 2, 10, 3, -1},
      {"empty B, mode 2", 0, 0, 2, 12},      {"empty B, mode 1", 0, 0, 1, 12},
      {"empty B, mode 3", 0, 0, 3, -1},
  };
  SolidBsp bsp;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OwnedMesh a;
    OwnedMesh b;
    boxAt(a.mesh, 0, 0, 0);
    if (c.bSide > 0) boxAt(b.mesh, c.bPos, 0, 0, c.bSide);
    MaybeResult result(bsp.csgBoolean(a.mesh, b.mesh, c.mode, +1.0f, +1.0f, Tolerances{}));
    if (c.faces < 0) {
      EXPECT_EQ(result.mesh, nullptr);
    } else {
      ASSERT_NE(result.mesh, nullptr);
      EXPECT_EQ(result.mesh->faceCount, c.faces);
      EXPECT_NEAR(totalArea(*result.mesh), 24.0, 1e-4);
    }
    expectEmptyWorkState(bsp);
  }
}

TEST(CsgBoolean, ChildAStandsInForB) {
  OwnedMesh a;
  OwnedMesh b;
  boxAt(a.mesh, 1, 1, 1);
  boxAt(b.mesh, 50, 50, 50);
  b.mesh.childA = new MeshObject();
  boxAt(*b.mesh.childA, 2, 2, 2);
  SolidBsp bsp;
  MaybeResult result(bsp.csgBoolean(a.mesh, b.mesh, 2, +1.0f, +1.0f, Tolerances{}));
  ASSERT_NE(result.mesh, nullptr);
  EXPECT_NEAR(totalArea(*result.mesh), 21.0, 1e-4);
}

// A tree of one plane, z = 0: front empty, back solid.
struct OnePlaneTree {
  SolidBsp bsp;
  OnePlaneTree() {
    bsp.root = new SolidNode{new SolidNode{nullptr, nullptr, {}, kSolidNodeEmpty},
                             new SolidNode{nullptr, nullptr, {}, kSolidNodeSolid},
                             {0, 0, 1, 0},
                             kSolidNodeSplit};
  }
};

TEST(CsgClassify, PiecesInThePlaneFollowSignB) {
  struct Case {
    float z[3];
    float sign;
    bool inside;
  };
  const Case kCases[] = {
      {{0, 0, 0}, +1.0f, true},         // in the plane: behind
      {{0, 0, 0}, -1.0f, false},        // in the plane: in front
      {{0, 0, 1}, +1.0f, false},        // one corner beyond is enough
      {{0, 0, 1}, -1.0f, false},        // all beyond minus the point tolerance
      {{-1, 0, 1}, -1.0f, true},        // one corner behind keeps it back
      {{-1, -1, -1}, -1.0f, true},
      {{5e-6f, 5e-6f, 5e-6f}, +1.0f, true},  // within the tolerance
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.z[0] << " " << c.z[1] << " " << c.z[2] << " sign " << c.sign);
    OnePlaneTree tree;
    MeshVertex corners[3]{};
    LinkedList<TriangulatedFace> list;
    TriangulatedFace piece{};
    for (int k = 0; k < 3; ++k) {
      corners[k].worldPosition.set(static_cast<float>(k), static_cast<float>(k * k), c.z[k]);
      piece.vp[k] = &corners[k];
    }
    list.append(piece);
    tree.bsp.classifyPolygons(tree.bsp.root, list, c.sign, Tolerances{});
    EXPECT_EQ(tree.bsp.insideFaces.count, c.inside ? 1 : 0);
    EXPECT_EQ(tree.bsp.outsideFaces.count, c.inside ? 0 : 1);
  }
}

// Work records over the given world positions, as csgBoolean makes them.
struct CutFixture {
  SolidBsp bsp;
  std::vector<TriangulatedFace> records;

  CutFixture(std::initializer_list<Vec3> points, std::initializer_list<std::initializer_list<uint32_t>> faces) {
    std::vector<const MeshVertex*> at;
    for (const Vec3& p : points) {
      MeshVertex v{};
      v.worldPosition = p;
      v.position = p;
      v.uv0 = Vec2(p.x, p.y);
      at.push_back(&bsp.workVertices.append(v)->payload);
    }
    for (const auto& f : faces) {
      TriangulatedFace r{};
      int k = 0;
      for (const uint32_t i : f) {
        r.v[k] = i;
        r.vp[k++] = at[i];
      }
      r.texture = 9;
      records.push_back(r);
    }
  }
  void cutBy(std::initializer_list<PlaneD> planes) {
    for (const PlaneD& p : planes) bsp.planes.append(p);
    ASSERT_TRUE(bsp.pushPolygons(0, records, static_cast<int32_t>(records.size()), Tolerances{}));
  }
  std::vector<uint32_t> pieceCorners() const {
    std::vector<uint32_t> out;
    for (const auto* n = bsp.pieceFaces.head; n != nullptr; n = n->next) {
      for (int k = 0; k < 3; ++k) {
        out.push_back(n->payload.v[k]);
        EXPECT_EQ(n->payload.texture, 9);
      }
    }
    return out;
  }
  const MeshVertex& vertex(int i) { return bsp.workVertices.getAt(i)->payload; }
};

TEST(CsgCut, OnePlaneMakesThreeRecordsSharingTheCrossing) {
  // Corner 1 alone behind z = 0 in the first face; the second face shares its
  // edge 1-2 and has corner 1 alone behind as well.
  CutFixture fix({{0, 0, 1}, {1, 0, -1}, {0, 1, 1}, {1, 1, 1}}, {{0, 1, 2}, {2, 1, 3}});
  fix.cutBy({PlaneD(0, 0, 1, 0)});
  // Lone corner first in place, then (I2, I1, B) and (I2, B, C) per cut
  // record at the end. Crossings: 4 on 1-2, 5 on 1-0, 6 on 1-3.
  EXPECT_EQ(fix.pieceCorners(), (std::vector<uint32_t>{1, 4, 5, 1, 6, 4, 5, 4, 2, 5, 2, 0, 4, 6, 3, 4, 3, 2}));
  ASSERT_EQ(fix.bsp.workVertices.count, 7);
  expectVec(fix.vertex(4).worldPosition, 0.5f, 0.5f, 0);
  expectVec(fix.vertex(5).worldPosition, 0.5f, 0, 0);
  expectVec(fix.vertex(6).worldPosition, 1, 0.5f, 0);
  EXPECT_NEAR(fix.vertex(5).uv0.x, 0.5f, 1e-6f);
}

// A crossing nearer an end than the point tolerance takes the end vertex; 0.0005
// is far enough for a work vertex. The record is cut either way.
TEST(CsgCut, CrossingsNearAnEndUseTheEnd) {
  struct Case {
    float p;
    int32_t newVertices;
  };
  const Case kCases[] = {{0.0005f, 2}, {0.000005f, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.p);
    // Corner 0 alone in front at distance p; its edges cross z = 0 at p.
    CutFixture fix({{0, 0, c.p}, {1, 0, c.p - 1.0f}, {0, 1, c.p - 1.0f}}, {{0, 1, 2}});
    fix.cutBy({PlaneD(0, 0, 1, 0)});
    EXPECT_EQ(fix.bsp.pieceFaces.count, 3);
    EXPECT_EQ(fix.bsp.workVertices.count, 3 + c.newVertices);
  }
}

// Pieces past the record limit: the cut reports it and the boolean answers
// null, leaving the record empty for the next call.
TEST(CsgCut, PiecesPastTheLimitGiveNull) {
  CutFixture fix({{0, 0, 1}, {1, 0, -1}, {0, 1, 1}, {1, 1, 1}}, {{0, 1, 2}, {2, 1, 3}});
  fix.bsp.csgRecordLimit = 5;
  fix.bsp.planes.append(PlaneD(0, 0, 1, 0));
  EXPECT_FALSE(fix.bsp.pushPolygons(0, fix.records, 2, Tolerances{}));
  EXPECT_EQ(fix.bsp.pieceFaces.count, 0);

  OwnedMesh a;
  OwnedMesh b;
  boxAt(a.mesh, 1, 1, 1);
  boxAt(b.mesh, 2, 2, 2);
  SolidBsp bsp;
  bsp.csgRecordLimit = 40;
  EXPECT_EQ(bsp.csgBoolean(a.mesh, b.mesh, 2, +1.0f, +1.0f, Tolerances{}), nullptr);
  expectEmptyWorkState(bsp);
  bsp.csgRecordLimit = kMaxCsgRecords;
  MaybeResult result(bsp.csgBoolean(a.mesh, b.mesh, 2, +1.0f, +1.0f, Tolerances{}));
  ASSERT_NE(result.mesh, nullptr);
  EXPECT_NEAR(totalArea(*result.mesh), 21.0, 1e-4);
}

TEST(CsgPlanes, DistinctPlanesOnlyAndNoPlaneWithoutANormal) {
  // A chain of split nodes down the back side.
  const float planes[][4] = {
      {0, 0, 2, -2},         // z = 1
      {0, 0, 1, -1.000001f}, // the same within the point tolerance
      {0, 0, -1, 1},         // the same plane facing the other way
      {0, 0, 0, 5},          // no normal
      {1, 0, 0, 0},
  };
  SolidBsp bsp;
  SolidNode* leaf = new SolidNode{nullptr, nullptr, {}, kSolidNodeSolid};
  for (int i = 4; i >= 0; --i) {
    SolidNode* node = new SolidNode{new SolidNode{nullptr, nullptr, {}, kSolidNodeEmpty}, leaf, {}, kSolidNodeSplit};
    std::memcpy(node->plane, planes[i], sizeof(node->plane));
    leaf = node;
  }
  bsp.root = leaf;
  bsp.collectUniquePlanes(bsp.root, Tolerances{});
  ASSERT_EQ(bsp.planes.count, 2);
  const PlaneD& first = bsp.planes.head->payload;
  EXPECT_DOUBLE_EQ(first.c, 1.0);
  EXPECT_DOUBLE_EQ(first.d, -1.0);
  EXPECT_DOUBLE_EQ(bsp.planes.tail->payload.a, 1.0);
}

}  // namespace
}  // namespace kro
