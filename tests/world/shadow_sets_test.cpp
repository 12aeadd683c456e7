// Shadow sets: regions and groups of the faces turned from a light, the trees
// they give, and the lit test against a cube's true shadow from a point light
// and from the sun.
#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

using ShadowSetsTest = WorldTest;

// The segment from a to b meets the box lo..hi (slab test).
bool segmentMeetsShadowBox(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
  float t0 = 0.0f;
  float t1 = 1.0f;
  const float from[3] = {a.x, a.y, a.z};
  const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float low[3] = {lo.x, lo.y, lo.z};
  const float high[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < 1e-9f) {
      if (from[k] < low[k] || from[k] > high[k]) return false;
      continue;
    }
    float ta = (low[k] - from[k]) / d[k];
    float tb = (high[k] - from[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

// Compares isPointLit with the cube's shadow on two layers of points beyond
// it; points within 0.05 of the shadow's border are not judged. far(p) is the
// other end of the segment that decides p's shadow.
template <typename Far>
void expectCubeShadow(const ShadowBsp& set, const Vec3& lo, const Vec3& hi, Far far) {
  const Vec3 shrunkLo = lo.plus(0.05f, 0.05f, 0.05f);
  const Vec3 shrunkHi = hi.minus(0.05f, 0.05f, 0.05f);
  const Vec3 grownLo = lo.minus(0.05f, 0.05f, 0.05f);
  const Vec3 grownHi = hi.plus(0.05f, 0.05f, 0.05f);
  int shadowed = 0;
  int lit = 0;
  for (const float y : {4.0f, 7.0f}) {
    for (float x = -7.75f; x < 10.0f; x += 0.5f) {
      for (float z = -7.75f; z < 10.0f; z += 0.5f) {
        const Vec3 p(x, y, z);
        const Vec3 q = far(p);
        if (segmentMeetsShadowBox(p, q, shrunkLo, shrunkHi)) {
          ++shadowed;
          EXPECT_FALSE(set.isPointLit(x, y, z, Tolerances{})) << x << " " << y << " " << z;
        } else if (!segmentMeetsShadowBox(p, q, grownLo, grownHi)) {
          ++lit;
          EXPECT_TRUE(set.isPointLit(x, y, z, Tolerances{})) << x << " " << y << " " << z;
        }
      }
    }
  }
  EXPECT_GT(shadowed, 20);
  EXPECT_GT(lit, 20);
}

Vec3 faceNormal(const World& w, int32_t object) { return w.objects[object].mesh->faces[0].normal; }

// A light 5 units behind the faces' side of the point c.
Vec3 behind(const Vec3& c, const Vec3& n) { return c.minus(5 * n.x, 5 * n.y, 5 * n.z); }

TEST_F(ShadowSetsTest, EightCoplanarBackFacesGiveGroupsOfSixAndTwoEachWithATree) {
  // A flat 2 x 2 grid of quads: eight triangles in one plane.
  Vec3 points[9];
  for (int k = 0; k < 9; ++k) points[k] = Vec3(2.0f * (k % 3), 0, 2.0f * (k / 3));
  uint32_t corners[24];
  int n = 0;
  for (uint32_t j = 0; j < 2; ++j) {
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t a = 3 * j + i;
      const uint32_t tri[6] = {a, a + 1, a + 4, a, a + 4, a + 3};
      for (const uint32_t c : tri) corners[n++] = c;
    }
  }
  WorldBuilder b = build();
  const int32_t grid = b.addMesh(points, 9, corners, 8, kKindRoom);
  const int32_t l = b.addLight(behind(Vec3(2, 0, 2), faceNormal(*w, grid)));
  w->buildLightShadowBsp(l, 1.0f, 1.0f);

  EXPECT_EQ(w->lightShadows[l].shadowBsp.homeObject, grid);
  EXPECT_EQ(w->lightShadows[l].shadowBsp.trees.count, 2);
  ASSERT_EQ(w->accumulator.faceCount, 8);
  int inGroup[3] = {};
  for (int32_t f = 0; f < 8; ++f) {
    EXPECT_EQ(w->accumulator.faces[f].mark, 2u) << f;
    const uint32_t g = w->accumulator.faces[f].group;
    ASSERT_TRUE(g == 1 || g == 2) << f;
    ++inGroup[g];
  }
  EXPECT_EQ(inGroup[1], 6);
  EXPECT_EQ(inGroup[2], 2);
  EXPECT_EQ(w->edgeList.count, 0);
}

int32_t splitNodes(const ShadowNode* node) {
  if (node == nullptr || node->kind != kShadowNodeSplit) return 0;
  return 1 + splitNodes(node->front) + splitNodes(node->back);
}

TEST_F(ShadowSetsTest, FoldedFacesSplitIntoRegionsAtTheCoplanarLimit) {
  struct Case {
    const char* name;
    float cosine;  // of the fold angle: the dot product of the two normals
    uint32_t secondMark;
    int32_t trees;
    int32_t planes;  // split nodes over all trees: a side per outline edge and a cap
  };
  // Two triangles meeting at an edge: one region gives one group, outlined by
  // a loop of four (the shared edge gives no side); two regions give a
  // triangle each, both outlined along the shared edge too.
  const Case kCases[] = {
      {"flat", 1.0f, 2, 1, 5},
      {"dot 0.9995", 0.9995f, 2, 1, 5},
      {"dot 0.9985", 0.9985f, 3, 2, 8},
      {"dot 0.9", 0.9f, 3, 2, 8},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    WorldBuilder b = build();
    const float s = std::sqrt(1.0f - c.cosine * c.cosine);
    const Vec3 points[4] = {Vec3(0, 0, 0), Vec3(0, 0, 2), Vec3(-2, 0, 1), Vec3(2 * c.cosine, 2 * s, 1)};
    const uint32_t corners[6] = {0, 1, 2, 1, 0, 3};
    const int32_t fold = b.addMesh(points, 4, corners, 2, kKindRoom);
    const int32_t l = b.addLight(behind(Vec3(0, 0, 1), faceNormal(*w, fold)));
    w->buildLightShadowBsp(l, 1.0f, 1.0f);
    ASSERT_EQ(w->accumulator.faceCount, 2) << c.name;
    EXPECT_EQ(w->accumulator.faces[0].mark, 2u) << c.name;
    EXPECT_EQ(w->accumulator.faces[1].mark, c.secondMark) << c.name;
    EXPECT_EQ(w->lightShadows[l].shadowBsp.trees.count, c.trees) << c.name;
    int32_t planes = 0;
    for (auto* t = w->lightShadows[l].shadowBsp.trees.head; t != nullptr; t = t->next) planes += splitNodes(t->payload);
    EXPECT_EQ(planes, c.planes) << c.name;
  }
}

TEST_F(ShadowSetsTest, CubeShadowFromAPointLight) {
  const Vec3 lo(0, 0, 0);
  const Vec3 hi(2, 2, 2);
  const Vec3 light(1, -6, 1);
  WorldBuilder b = build();
  b.addBox(lo, hi, kKindOther);
  const int32_t l = b.addLight(light);
  w->buildLightShadowBsp(l, 1.0f, 1.0f);
  // The inverted copy turns only its face towards the light away from it: one
  // region of two faces, one tree.
  EXPECT_EQ(w->lightShadows[l].shadowBsp.trees.count, 1);
  expectCubeShadow(w->lightShadows[l].shadowBsp, lo, hi, [&](const Vec3&) { return light; });

  // setFactor 0 builds into the second table and leaves the first alone.
  w->renderer->lights[l].position = Vec3(1, 8, 1);
  w->buildLightShadowBsp(l, 0.0f, 1.0f);
  EXPECT_GT(w->lightShadows[l].spareShadowBsp.trees.count, 0);
  expectCubeShadow(w->lightShadows[l].shadowBsp, lo, hi, [&](const Vec3&) { return light; });
}

TEST_F(ShadowSetsTest, CubeShadowFromTheSun) {
  const Vec3 lo(0, 0, 0);
  const Vec3 hi(2, 2, 2);
  WorldBuilder b = build();
  b.addBox(lo, hi, kKindOpenAir);
  w->buildSceneShadowBsp(w->sceneBspMode);
  EXPECT_GT(w->sceneShadowBsp.trees.count, 0);
  const Vec3 d = w->sunDirection;
  // Far enough along the way back to the sun to pass the cube.
  expectCubeShadow(w->sceneShadowBsp, lo, hi, [&](const Vec3& p) { return p.minus(40 * d.x, 40 * d.y, 40 * d.z); });
}

TEST_F(ShadowSetsTest, SceneSetTakesWhatStandsInOrBesideOpenAir) {
  WorldBuilder b = build();
  const int32_t field = b.addBox(Vec3(0, 0, 0), Vec3(20, 20, 20), kKindOpenAir);
  const int32_t inside = b.addBox(Vec3(5, 5, 5), Vec3(7, 7, 7), kKindOther);
  const int32_t beside = b.addBox(Vec3(20, 0, 0), Vec3(30, 20, 20), kKindRoom);
  const int32_t besideBeside = b.addBox(Vec3(30, 0, 0), Vec3(40, 20, 20), kKindRoom);
  const int32_t apart = b.addBox(Vec3(100, 0, 0), Vec3(102, 2, 2), kKindOther);
  b.link(field, beside);
  b.link(beside, besideBeside);
  w->buildSceneShadowBsp(-1);
  // A neighbour's neighbours come along, the field itself among them; as open
  // air it is appended once, inverted, not again as a marked object.
  EXPECT_EQ(w->objects[field].mesh->worldIndex, 1);
  EXPECT_EQ(w->objects[inside].mesh->worldIndex, 1);
  EXPECT_EQ(w->objects[beside].mesh->worldIndex, 1);
  EXPECT_EQ(w->objects[besideBeside].mesh->worldIndex, 1);
  EXPECT_EQ(w->objects[apart].mesh->worldIndex, 0);
  // The field, the object in it and the two rooms: four boxes of twelve faces.
  EXPECT_EQ(w->accumulator.faceCount, 48);
}

TEST_F(ShadowSetsTest, LightFarFromEveryObjectGetsAnEmptySetAndNoRoom) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindOther);
  const int32_t l = b.addLight(Vec3(1, -6, 1));
  w->buildLightShadowBsp(l, 1.0f, 1.0f);
  ASSERT_GT(w->lightShadows[l].shadowBsp.trees.count, 0);
  for (const float far : {1.0001e7f, 3e7f}) {
    w->renderer->lights[l].position = Vec3(far, 0, 0);
    w->buildLightShadowBsp(l, 1.0f, 1.0f);
    EXPECT_EQ(w->lightShadows[l].shadowBsp.trees.count, 0) << far;
    EXPECT_EQ(w->lightShadows[l].shadowBsp.homeObject, -1) << far;
    EXPECT_EQ(w->accumulator.faceCount, 0) << far;
  }
}

TEST_F(ShadowSetsTest, OccluderBeyondThePoolsIsLeftOutAndTheRestCast) {
  WorldBuilder b = build();
  const int32_t first = b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindOther);
  const int32_t second = b.addBox(Vec3(4, 0, 0), Vec3(6, 2, 2), kKindOther);
  b.link(first, second);
  const int32_t l = b.addLight(Vec3(3, -6, 1));
  // Room for one box of eight corners and twelve faces, not two.
  w->accumulator.attach(w->accumulator.vertices, w->accumulator.faces, 12, 20);
  w->leftOutNotices.startScene("data/made.kro");
  testing::internal::CaptureStderr();
  w->buildLightShadowBsp(l, 1.0f, 1.0f);
  EXPECT_EQ(w->accumulator.faceCount, 12);
  EXPECT_FALSE(w->lightShadows[l].shadowBsp.isPointLit(0.5f, 7.0f, 1.0f, w->tolerances));
  EXPECT_TRUE(w->lightShadows[l].shadowBsp.isPointLit(5.5f, 7.0f, 1.0f, w->tolerances));
  // Told once, however often the set is built again.
  w->buildLightShadowBsp(l, 1.0f, 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "orvimanta: data/made.kro: object " + std::to_string(second) + " (" + w->objects[second].mesh->name +
                "): does not fit the pools: left out of a shadow set\n");
}

TEST_F(ShadowSetsTest, EdgeLoopsGiveOneSidePolygonPerEdgeAndOpenChainsNone) {
  struct Case {
    const char* name;
    int32_t keys[4][2];
    int edges;
    int32_t polygons;
  };
  const Case kCases[] = {
      {"closed square", {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 4, 4},
      {"open chain", {{0, 1}, {1, 2}, {2, 3}, {3, 9}}, 4, 0},
      {"loop of two", {{0, 1}, {1, 0}, {0, 0}, {0, 0}}, 2, 0},
      {"triangle", {{2, 1}, {0, 2}, {1, 0}, {0, 0}}, 3, 3},
  };
  const Vec3 corner[10] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 1), {}, {}, {}, {}, {},
                           Vec3(5, 0, 5)};
  for (const Case& c : kCases) {
    for (int k = 0; k < c.edges; ++k) {
      const ShadowEdge e{corner[c.keys[k][0]], corner[c.keys[k][1]], -1, c.keys[k][0], c.keys[k][1], 0, 0};
      appendShadowFace(w->edgeList, e);
    }
    LinkedList<BspPolygon> list;
    w->buildLightEdgeFaceLists(list, 0.5f, -3.0f, 0.5f);
    EXPECT_EQ(list.count, c.polygons) << c.name;
    for (auto* n = w->edgeList.head; n != nullptr; n = n->next) EXPECT_EQ(n->payload.used, 1) << c.name;
    for (auto* n = list.head; n != nullptr; n = n->next) {
      EXPECT_EQ(n->payload.triangles.count, 2) << c.name;
      EXPECT_NEAR(n->payload.normal.length(), 1.0, 1e-5) << c.name;
    }
    w->edgeList.clear();
  }
}

}  // namespace
}  // namespace kro
