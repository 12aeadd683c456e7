// The cut of a mesh by one shadow tree: candidates, sampling, the plane cut
// with shared crossings, the sort into lit and shadowed, and the result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "geometry/bsp/shadow_bsp.h"
#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"
#include "tests/geometry/shadow_split/shadow_split_fixtures.h"

namespace kro {
namespace {

const Vec3 kShadowSplitFacesLight(0, -10, 0);

// A tree of one polygon in the plane x = at, normal +x: x > at is shadowed.
ShadowNode* halfSpaceTree(float at) {
  LinkedList<BspPolygon> polygons;
  BspPolygon& p = polygons.append()->payload;
  p.normal = Vec3(1, 0, 0);
  p.point = Vec3(at, 0, 0);
  p.triangles.append(BspTriangle{{{at, 0, 0}, {at, 1, 0}, {at, 0, 1}}});
  return ShadowBsp::buildTree(polygons, Tolerances{});
}

struct OwnedSplitTree {
  ShadowNode* root;
  ~OwnedSplitTree() { ShadowBsp::deleteNode(root); }
};

// The square -1..1 in x and z at y = 0 as two faces turned up to kShadowSplitFacesLight, the
// diagonal from (-1, -1) to (1, 1).
void makeQuad(MeshObject& mesh, uint32_t mark) {
  buildMesh(mesh, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {{0, 2, 1}, {0, 3, 2}});
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].mark = mark;
  mesh.computeNormals(kAllFaces, Tolerances{});
}

float splitFaceArea(const MeshObject& mesh, int32_t f) {
  const Vec3& a = mesh.vertices[mesh.faces[f].v[0]].position;
  const Vec3& b = mesh.vertices[mesh.faces[f].v[1]].position;
  const Vec3& c = mesh.vertices[mesh.faces[f].v[2]].position;
  const Vec3 ab = b.minus(a.x, a.y, a.z);
  const Vec3 ac = c.minus(a.x, a.y, a.z);
  return 0.5f * ab.cross(ac.x, ac.y, ac.z).length();
}

float centreX(const MeshObject& mesh, int32_t f) {
  float x = 0.0f;
  for (int k = 0; k < 3; ++k) x += mesh.vertices[mesh.faces[f].v[k]].position.x;
  return x / 3.0f;
}

void expectWorkListsEmpty(const ShadowBsp& set) {
  EXPECT_EQ(set.workVertices.count, 0);
  EXPECT_EQ(set.litFaces.count, 0);
  EXPECT_EQ(set.unlitFaces.count, 0);
  EXPECT_EQ(set.pieceFaces.count, 0);
  EXPECT_EQ(set.nextVertexIndex, 0);
}

TEST(ShadowSplitFacesTest, CutAlongTheShadowSharesCrossingsAndSortsThePieces) {
  OwnedSplitTree tree{halfSpaceTree(0.3f)};
  OwnedMesh quad;
  makeQuad(quad.mesh, 1);
  quad.mesh.faces[0].texture = 0x8005;  // carried through the signed work field
  quad.mesh.faces[0].material = 7;
  ShadowBsp set;
  OwnedResult result(set.splitFacesForPointLight(tree.root, quad.mesh, 1, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}));
  // Three crossings: the two outer edges and the diagonal, which both faces share.
  ASSERT_EQ(result->vertexCount, 7);
  ASSERT_EQ(result->faceCount, 6);
  for (int32_t i = 4; i < 7; ++i) EXPECT_NEAR(result->vertices[i].position.x, 0.3f, 1e-6f);
  // Shadowed pieces first, without the bit; the lit ones keep it.
  float area = 0.0f;
  bool seenLit = false;
  for (int32_t f = 0; f < result->faceCount; ++f) {
    const bool lit = result->faces[f].mark == 1;
    EXPECT_TRUE(lit || result->faces[f].mark == 0);
    EXPECT_EQ(lit, centreX(*result.mesh, f) < 0.3f) << f;
    if (lit) seenLit = true;
    EXPECT_TRUE(lit || !seenLit) << "shadowed after lit at " << f;
    area += splitFaceArea(*result.mesh, f);
    EXPECT_LT(result->faces[f].normal.y, -0.99f);  // recomputed, still turned up
  }
  EXPECT_NEAR(area, 4.0f, 1e-4f);
  int fromFirst = 0;
  for (int32_t f = 0; f < result->faceCount; ++f) {
    if (result->faces[f].texture != 0x8005) continue;
    ++fromFirst;
    EXPECT_EQ(result->faces[f].material, 7);
  }
  EXPECT_EQ(fromFirst, 3);
  expectPointersInto(*result.mesh);
  expectWorkListsEmpty(set);
}

TEST(ShadowSplitFacesTest, WhollyLitOrWhollyShadowedGivesAClone) {
  struct Case {
    const char* name;
    float planeAt;  // x > planeAt is shadowed
    int32_t bit;
    uint32_t mark;
    uint32_t expected;
  };
  const Case kCases[] = {
      {"nothing shadowed, bit 1", 5.0f, 1, 1, 1},
      {"nothing shadowed, bit 2", 5.0f, 2, 3, 3},
      {"everything shadowed, bit 1", -5.0f, 1, 1, 0},
      {"everything shadowed, bit 2", -5.0f, 2, 3, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OwnedSplitTree tree{halfSpaceTree(c.planeAt)};
    OwnedMesh quad;
    makeQuad(quad.mesh, c.mark);
    quad.mesh.copyFlag = 1;
    quad.mesh.worldIndex = 9;
    ShadowBsp set;
    OwnedResult result(set.splitFacesForPointLight(tree.root, quad.mesh, c.bit, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}));
    ASSERT_EQ(result->vertexCount, 4);
    ASSERT_EQ(result->faceCount, 2);
    for (int32_t f = 0; f < 2; ++f) {
      EXPECT_EQ(result->faces[f].mark, c.expected);
      EXPECT_EQ(result->faces[f].v[0], quad.mesh.faces[f].v[0]);
    }
    EXPECT_EQ(result->worldIndex, 9);
    EXPECT_EQ(result->copyFlag, 1);  // the clone's own
    expectWorkListsEmpty(set);
  }
}

TEST(ShadowSplitFacesTest, MarksComeBackSignExtendedAndTurnedAwayFacesLoseTheBit) {
  OwnedSplitTree tree{halfSpaceTree(0.3f)};
  OwnedMesh quad;
  makeQuad(quad.mesh, 0x8001);
  ShadowBsp set;
  // From below the floor every face is turned away: all lose the bit, so the
  // result is a clone without it.
  {
    OwnedResult below(set.splitFacesForPointLight(tree.root, quad.mesh, 1, 0, 10, 0, Tolerances{}));
    ASSERT_EQ(below->faceCount, 2);
    for (int32_t f = 0; f < 2; ++f) EXPECT_EQ(below->faces[f].mark, 0x8000u);
  }
  OwnedResult result(set.splitFacesForPointLight(tree.root, quad.mesh, 1, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}));
  ASSERT_EQ(result->faceCount, 6);
  for (int32_t f = 0; f < result->faceCount; ++f) {
    const uint32_t expected = centreX(*result.mesh, f) < 0.3f ? 0xFFFF8001u : 0xFFFF8000u;
    EXPECT_EQ(result->faces[f].mark, expected) << f;
  }
}

TEST(ShadowSplitFacesTest, ThinFaceIsCutWhateverItsMark) {
  OwnedSplitTree tree{halfSpaceTree(0.3f)};
  OwnedMesh mesh;
  // The quad, and a face with collinear corners across the plane, mark 0.
  buildMesh(mesh.mesh, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {-1, 0, 0.5f}, {1, 0, 0.5f}, {0, 0, 0.5f}},
            {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}});
  mesh.mesh.computeNormals(kAllFaces, Tolerances{});
  mesh.mesh.faces[0].mark = 1;
  mesh.mesh.faces[1].mark = 1;
  ShadowBsp set;
  OwnedResult result(set.splitFacesForPointLight(tree.root, mesh.mesh, 1, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}));
  EXPECT_EQ(result->faceCount, 9);  // the thin face cut too
}

TEST(ShadowSplitFacesTest, DirectionalLightFacesAgainstItsDirection) {
  OwnedSplitTree tree{halfSpaceTree(0.3f)};
  OwnedMesh quad;
  makeQuad(quad.mesh, 1);
  ShadowBsp set;
  struct Case {
    Vec3 direction;
    uint32_t objectType;
    int32_t faces;
  };
  // Light travelling down (+y) reaches faces turned up; objectType flips the facing.
  const Case kCases[] = {{{0, 1, 0}, 0, 6}, {{0, -1, 0}, 0, 2}, {{0, 1, 0}, 2, 2}, {{0, -1, 0}, 2, 6}};
  for (const Case& c : kCases) {
    quad.mesh.objectType = c.objectType;
    OwnedResult result(
        set.splitFacesForDirectionalLight(tree.root, quad.mesh, 1, c.direction.x, c.direction.y, c.direction.z, Tolerances{}));
    EXPECT_EQ(result->faceCount, c.faces) << c.direction.y << " " << c.objectType;
    EXPECT_EQ(result->objectType, c.objectType);
  }
}

TEST(ShadowSplitFacesTest, NullRootAndFullWorkArrayKeepTheMesh) {
  OwnedMesh quad;
  makeQuad(quad.mesh, 1);
  ShadowBsp set;
  EXPECT_EQ(set.splitFacesForPointLight(nullptr, quad.mesh, 1, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}), nullptr);
  EXPECT_FALSE(set.meshInPointLightShadow(quad.mesh, nullptr, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}));
  OwnedSplitTree tree{halfSpaceTree(0.3f)};
  set.splitFaceLimit = 3;  // the two faces fit, their pieces do not
  EXPECT_EQ(set.splitFacesForPointLight(tree.root, quad.mesh, 1, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}), nullptr);
  expectWorkListsEmpty(set);
  set.splitFaceLimit = 6;
  OwnedResult result(set.splitFacesForPointLight(tree.root, quad.mesh, 1, kShadowSplitFacesLight.x, kShadowSplitFacesLight.y, kShadowSplitFacesLight.z, Tolerances{}));
  EXPECT_EQ(result->faceCount, 6);
}

// One face A, B, C cut by the plane x = at: A alone in front.
TEST(ShadowSplitFacesTest, CrossingsNearAnEdgeEndUseTheEnd) {
  struct Case {
    const char* name;
    float at;  // the plane x = at
    int newVertices;
    int pieces;
  };
  // A at x = 1, B and C at x = -1: p = (1 - at) / 2 on both edges from A.
  const Case kCases[] = {
      {"crossings inside both edges", 0.0f, 2, 3},
      {"0.0005 from A on both edges: whole", 0.999f, 0, 1},
      {"0.0005 from B and C: whole", -0.999f, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShadowBsp set;
    const Vec3 corners[3] = {{1, 0, 0}, {-1, 0, 0}, {-1, 0, 1}};
    TriangulatedFace face{};
    for (uint32_t k = 0; k < 3; ++k) {
      MeshVertex v{};
      v.position = v.worldPosition = corners[k];
      face.v[k] = k;
      face.vp[k] = &set.workVertices.append(v)->payload;
    }
    set.planes.append(Plane(1, 0, 0, -c.at));
    std::vector<TriangulatedFace> faces{face};
    ASSERT_TRUE(set.splitFacesByPlanes(0, faces, Tolerances{}));
    EXPECT_EQ(set.workVertices.count, 3 + c.newVertices);
    EXPECT_EQ(set.pieceFaces.count, c.pieces);
  }
  // The plane x = 0.999 crosses A-B 0.0005 from A, where A itself is taken,
  // and A-C halfway, where a work vertex is made.
  ShadowBsp set;
  const Vec3 corners[3] = {{1, 0, 0}, {-1, 0, 0}, {0.998f, 0, 1}};
  TriangulatedFace face{};
  for (uint32_t k = 0; k < 3; ++k) {
    MeshVertex v{};
    v.position = v.worldPosition = corners[k];
    face.v[k] = k;
    face.vp[k] = &set.workVertices.append(v)->payload;
  }
  set.planes.append(Plane(1, 0, 0, -0.999f));
  std::vector<TriangulatedFace> faces{face};
  ASSERT_TRUE(set.splitFacesByPlanes(0, faces, Tolerances{}));
  EXPECT_EQ(set.workVertices.count, 4);  // only the crossing on A-C is new
  ASSERT_EQ(set.pieceFaces.count, 3);
  const TriangulatedFace& first = set.pieceFaces.head->payload;
  EXPECT_EQ(first.v[0], 0u);
  EXPECT_EQ(first.v[1], 0u);  // I1 is A itself
  EXPECT_EQ(first.v[2], 3u);
}

// One face pushed through the tree of the plane x = at (x > at shadowed), A
// alone in front: crossings within the coplanar tolerance of A send the face whole
// to the lit side of B and C, crossings near B and C whole to A's side.
TEST(ShadowSplitFacesTest, FacePushedThroughATreeCutsOrGoesWhole) {
  struct Case {
    const char* name;
    float at;
    bool shadowed;
    int workVertices;
  };
  const Case kCases[] = {
      {"cut inside both edges", 0.0f, true, 5},
      {"crossings 0.0005 from A: whole to the lit side", 0.999f, false, 3},
      {"crossings 0.0005 from B and C: whole to the shadowed side", -0.999f, true, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OwnedSplitTree tree{halfSpaceTree(c.at)};
    ShadowBsp set;
    const Vec3 corners[3] = {{1, 0, 0}, {-1, 0, 0}, {-1, 0, 1}};
    TriangulatedFace face{};
    for (uint32_t k = 0; k < 3; ++k) {
      MeshVertex v{};
      v.worldPosition = corners[k];
      face.v[k] = k;
      face.vp[k] = &set.workVertices.append(v)->payload;
    }
    LinkedList<TriangulatedFace> faces;
    faces.append(face);
    set.shadowHit = 0;
    set.splitPolygonByTree(tree.root, faces, Tolerances{});
    EXPECT_EQ(set.shadowHit, c.shadowed ? 1u : 0u);
    EXPECT_EQ(set.workVertices.count, c.workVertices);
  }
}

TEST(ShadowSplitFacesTest, PlanesAreCollectedOnceEachInPreOrder) {
  const auto split = [](float a, float b, float c, float d, ShadowNode* front, ShadowNode* back) {
    return new ShadowNode{kShadowNodeSplit, front, back, Plane(a, b, c, d)};
  };
  const auto leaf = [](uint8_t kind) { return new ShadowNode{kind, nullptr, nullptr, Plane{}}; };
  // Root x = 0; its front holds the opposite plane (offset within 10 x
  // the point tolerance) and then 2x = -1, not normalised; its back y = 0.
  ShadowNode* const root =
      split(1, 0, 0, 0,
            split(-1, 0, 0, 0.00005f, split(2, 0, 0, 1, leaf(0), leaf(1)), leaf(1)),
            split(0, 1, 0, 0, leaf(0), leaf(1)));
  OwnedSplitTree tree{root};
  ShadowBsp set;
  set.collectTreePlanes(root, Tolerances{});
  ASSERT_EQ(set.planes.count, 3);
  const Plane expected[3] = {{1, 0, 0, 0}, {1, 0, 0, 0.5f}, {0, 1, 0, 0}};
  int i = 0;
  for (const auto* p = set.planes.head; p != nullptr; p = p->next, ++i) {
    EXPECT_FLOAT_EQ(p->payload.a, expected[i].a);
    EXPECT_FLOAT_EQ(p->payload.b, expected[i].b);
    EXPECT_FLOAT_EQ(p->payload.d, expected[i].d);
  }
}

TEST(ShadowSplitFacesTest, MeshTestFindsShadowOnFacesTurnedToTheLight) {
  ShadowBsp set;
  LinkedList<BspPolygon> over;
  LinkedList<BspPolygon> aside;
  appendSquareOccluder(over, Vec3(0, -5, 0), 1.0f, kShadowSplitFacesLight);
  appendSquareOccluder(aside, Vec3(40, -5, 0), 1.0f, kShadowSplitFacesLight);
  set.addTree(over, Tolerances{});
  set.addTree(aside, Tolerances{});
  const ShadowNode* const overRoot = set.trees.head->payload;
  const ShadowNode* const asideRoot = set.trees.tail->payload;
  OwnedMesh floor;
  makeShadowFloor(floor.mesh, 8, 8, 16.0f);
  floor.mesh.updateWorldTransform();
  struct Case {
    const char* name;
    const ShadowNode* root;
    Vec3 light;
    bool shadowed;
  };
  const Case kCases[] = {
      {"occluder over the floor", overRoot, kShadowSplitFacesLight, true},
      {"occluder beside the floor", asideRoot, kShadowSplitFacesLight, false},
      {"light below: every face turned away", overRoot, Vec3(0, 10, 0), false},
      {"no tree", nullptr, kShadowSplitFacesLight, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(set.meshInPointLightShadow(floor.mesh, c.root, c.light.x, c.light.y, c.light.z, Tolerances{}), c.shadowed) << c.name;
    expectWorkListsEmpty(set);
  }
  EXPECT_TRUE(set.meshInDirectionalShadow(floor.mesh, overRoot, 0, 1, 0, Tolerances{}));
  EXPECT_FALSE(set.meshInDirectionalShadow(floor.mesh, overRoot, 0, -1, 0, Tolerances{}));
}

// The whole-triangle descent answers as one descent per sample: floor faces
// under occluders, and random triangles, many of them crossed by a plane or
// with a corner on one, against random trees.
TEST(ShadowSplitFacesTest, WholeTriangleSamplingAnswersAsPointByPoint) {
  ShadowBsp set;
  addOccluderTrees(set, 3, 2, 5.0f, 1.0f, -4.0f, kShadowSplitFacesLight);
  OwnedMesh floor;
  makeShadowFloor(floor.mesh, 16, 16, 24.0f);
  floor.mesh.updateWorldTransform();
  ShadowTriangleSampler sampler;
  int cut = 0;
  int whole = 0;
  for (const auto* tree = set.trees.head; tree != nullptr; tree = tree->next) {
    for (int32_t f = 0; f < floor.mesh.faceCount; ++f) {
      const TriangulatedFace face = sampledFace(floor.mesh, f);
      const bool expected = sampleTrianglePointByPoint(tree->payload, face);
      ASSERT_EQ(sampler.needsCut(tree->payload, face, Tolerances{}), expected) << f;
      ASSERT_EQ(shadowTreeSampleTriangle(tree->payload, face, Tolerances{}), expected) << f;
      (expected ? cut : whole) += 1;
    }
  }
  EXPECT_GT(cut, 50);
  EXPECT_GT(whole, 50);

  std::mt19937 random(20);
  std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
  std::uniform_int_distribution<int> pick(0, 5);
  const auto point = [&] { return Vec3(coordinate(random), coordinate(random), coordinate(random)); };
  cut = 0;
  whole = 0;
  for (int t = 0; t < 40; ++t) {
    LinkedList<BspPolygon> polygons;
    for (int p = 0; p < 6; ++p) {
      BspPolygon& polygon = polygons.append()->payload;
      const Vec3 a = point();
      const Vec3 b = point();
      const Vec3 c = point();
      polygon.triangles.append(BspTriangle{{a, b, c}});
      const Vec3 ab = b.minus(a.x, a.y, a.z);
      const Vec3 ac = c.minus(a.x, a.y, a.z);
      polygon.normal = ac.cross(ab.x, ab.y, ab.z);
      polygon.point = a;
    }
    OwnedSplitTree tree{ShadowBsp::buildTree(polygons, Tolerances{})};
    const ShadowNode* const firstPlane = tree.root;
    for (int k = 0; k < 60; ++k) {
      MeshVertex corners[3]{};
      for (MeshVertex& v : corners) v.worldPosition = point();
      switch (pick(random)) {
        case 0: {  // a corner exactly on the root plane
          const Plane& q = firstPlane->plane;
          Vec3& p = corners[0].worldPosition;
          const float d = q.a * p.x + q.b * p.y + q.c * p.z + q.d;
          p = p.minus(q.a * d, q.b * d, q.c * d);
          break;
        }
        case 1:  // a sliver
          corners[2].worldPosition = corners[0].worldPosition.plus(1e-4f, 0, 0);
          break;
        case 2:  // far away and large
          for (MeshVertex& v : corners) v.worldPosition = v.worldPosition.plus(1e4f, 0, 0);
          break;
        default:
          break;
      }
      TriangulatedFace face{};
      for (int i = 0; i < 3; ++i) face.vp[i] = &corners[i];
      const bool expected = sampleTrianglePointByPoint(tree.root, face);
      ASSERT_EQ(sampler.needsCut(tree.root, face, Tolerances{}), expected) << t << " " << k;
      (expected ? cut : whole) += 1;
    }
  }
  EXPECT_GT(cut, 100);
  EXPECT_GT(whole, 100);
}

}  // namespace
}  // namespace kro
