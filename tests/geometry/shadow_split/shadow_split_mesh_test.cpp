// The split of a mesh by every tree of a light's set, with the weld and the
// re-triangulation after each tree that shadows it.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/bsp/shadow_bsp.h"
#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"
#include "tests/geometry/shadow_split/shadow_split_fixtures.h"

namespace kro {
namespace {

const Vec3 kShadowSplitMeshLight(0, -10, 0);

float splitMeshFaceArea(const MeshObject& mesh, int32_t f) {
  const Vec3& a = mesh.vertices[mesh.faces[f].v[0]].position;
  const Vec3& b = mesh.vertices[mesh.faces[f].v[1]].position;
  const Vec3& c = mesh.vertices[mesh.faces[f].v[2]].position;
  const Vec3 ab = b.minus(a.x, a.y, a.z);
  const Vec3 ac = c.minus(a.x, a.y, a.z);
  return 0.5f * ab.cross(ac.x, ac.y, ac.z).length();
}

Vec3 faceCentre(const MeshObject& mesh, int32_t f) {
  Vec3 c(0, 0, 0);
  for (int k = 0; k < 3; ++k) {
    const Vec3& p = mesh.vertices[mesh.faces[f].v[k]].position;
    c = c.plus(p.x / 3.0f, p.y / 3.0f, p.z / 3.0f);
  }
  return c;
}

// The area of the faces whose mark is `mark`.
float markedArea(const MeshObject& mesh, uint32_t mark) {
  float area = 0.0f;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark == mark) area += splitMeshFaceArea(mesh, f);
  }
  return area;
}

// An occluder of half-size 0.75 at y = -5 under the light at y = -10 throws a
// square shadow of half-size 1.5 on the floor, whose edges cross its quads.
TEST(ShadowSplitMeshTest, ShadowedPartOfAFloorLosesTheBitAndIsRetriangulated) {
  ShadowBsp set;
  LinkedList<BspPolygon> empty;
  set.addTree(empty, Tolerances{});  // a null root shadows nothing
  LinkedList<BspPolygon> occluder;
  appendSquareOccluder(occluder, Vec3(0, -5, 0), 0.75f, kShadowSplitMeshLight);
  set.addTree(occluder, Tolerances{});
  OwnedMesh floor;
  makeShadowFloor(floor.mesh, 8, 8, 16.0f);
  OwnedResult result(set.splitMeshForPointLight(floor.mesh, 1, kShadowSplitMeshLight.x, kShadowSplitMeshLight.y, kShadowSplitMeshLight.z, Tolerances{}));
  EXPECT_NEAR(markedArea(*result.mesh, 0), 9.0f, 1e-3f);
  EXPECT_NEAR(markedArea(*result.mesh, 1), 256.0f - 9.0f, 1e-2f);
  for (int32_t f = 0; f < result->faceCount; ++f) {
    const Vec3 c = faceCentre(*result.mesh, f);
    const bool inShadow = std::fabs(c.x) < 1.5f && std::fabs(c.z) < 1.5f;
    EXPECT_EQ(result->faces[f].mark, inShadow ? 0u : 1u) << f;
  }
  // The raw cut by the tree, for comparison: re-triangulation leaves fewer faces.
  ShadowBsp other;
  OwnedResult raw(other.splitFacesForPointLight(set.trees.tail->payload, floor.mesh, 1, kShadowSplitMeshLight.x, kShadowSplitMeshLight.y,
                                                kShadowSplitMeshLight.z, Tolerances{}));
  EXPECT_LT(result->faceCount, raw->faceCount);
  expectPointersInto(*result.mesh);
  EXPECT_EQ(set.workVertices.count, 0);
  EXPECT_EQ(set.litFaces.count + set.unlitFaces.count + set.pieceFaces.count, 0);
  EXPECT_EQ(set.planes.count, 5);  // the last cut's planes stay
}

// Turned-away faces lose the bit only when some tree shadows the mesh; a mesh
// that no tree shadows comes back as a clone with marks 1 or the added bit.
TEST(ShadowSplitMeshTest, TurnedAwayFacesLoseTheBitOnlyUnderAShadow) {
  struct Case {
    const char* name;
    Vec3 occluder;
    int32_t bit;
    uint32_t mark;
    uint32_t litMark;   // faces turned to the light, outside any shadow
    uint32_t awayMark;  // the face turned away
    bool clone;
  };
  const Case kCases[] = {
      {"no shadow, bit 1", {40, -5, 0}, 1, 6, 1, 1, true},
      {"no shadow, bit 2", {40, -5, 0}, 2, 1, 3, 3, true},
      {"shadow on the facing face, bit 1", {0, -5, 0}, 1, 6, 1, 0, false},
      {"shadow on the facing face, bit 2", {0, -5, 0}, 2, 1, 3, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShadowBsp set;
    LinkedList<BspPolygon> occluder;
    appendSquareOccluder(occluder, c.occluder, 0.75f, kShadowSplitMeshLight);
    set.addTree(occluder, Tolerances{});
    // A large face turned up to the light over the origin, and a face turned
    // down, away from it, off to the side.
    OwnedMesh mesh;
    buildMesh(mesh.mesh, {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {10, 0, 10}, {12, 0, 10}, {12, 0, 12}},
              {{0, 2, 1}, {3, 4, 5}});
    mesh.mesh.computeNormals(kAllFaces, Tolerances{});
    ASSERT_LT(mesh.mesh.faces[0].normal.y, -0.99f);
    ASSERT_GT(mesh.mesh.faces[1].normal.y, 0.99f);
    for (int32_t f = 0; f < 2; ++f) mesh.mesh.faces[f].mark = c.mark;
    OwnedResult result(set.splitMeshForPointLight(mesh.mesh, c.bit, kShadowSplitMeshLight.x, kShadowSplitMeshLight.y, kShadowSplitMeshLight.z, Tolerances{}));
    if (c.clone) {
      EXPECT_EQ(result->faceCount, 2);
    }
    int away = 0;
    for (int32_t f = 0; f < result->faceCount; ++f) {
      const Vec3 centre = faceCentre(*result.mesh, f);
      if (result->faces[f].normal.y > 0.0f) {
        ++away;
        EXPECT_EQ(result->faces[f].mark, c.awayMark);
      } else if (std::fabs(centre.x) > 1.5f || std::fabs(centre.z) > 1.5f) {
        EXPECT_EQ(result->faces[f].mark, c.litMark) << f;
      }
    }
    EXPECT_EQ(away, 1);
  }
}

TEST(ShadowSplitMeshTest, WorldBoundsStartAtThePosition) {
  ShadowBsp set;
  OwnedMesh mesh;
  buildMesh(mesh.mesh, {{1, 1, 1}, {2, 1, 1}, {2, 2, 3}}, {{0, 1, 2}});
  mesh.mesh.POS = Vec3(0.5f, 0, 5);
  mesh.mesh.computeNormals(kAllFaces, Tolerances{});
  OwnedResult result(set.splitMeshForPointLight(mesh.mesh, 1, kShadowSplitMeshLight.x, kShadowSplitMeshLight.y, kShadowSplitMeshLight.z, Tolerances{}));
  const float expected[6] = {0.5f, 2.5f, 0, 2, 5, 8};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mesh.mesh.worldBounds[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(mesh.mesh.vertices[2].worldPosition.z, 8.0f);  // the input's world transform is rewritten
}

// A cut that would pass the work limit keeps the mesh found before that tree;
// the next tree still cuts.
TEST(ShadowSplitMeshTest, CutPastTheWorkLimitKeepsTheMesh) {
  ShadowBsp set;
  LinkedList<BspPolygon> first;
  LinkedList<BspPolygon> second;
  appendSquareOccluder(first, Vec3(0, -5, 0), 0.75f, kShadowSplitMeshLight);
  appendSquareOccluder(second, Vec3(2.5f, -5, 2.5f), 0.75f, kShadowSplitMeshLight);
  set.addTree(first, Tolerances{});
  set.addTree(second, Tolerances{});
  OwnedMesh floor;
  makeShadowFloor(floor.mesh, 8, 8, 16.0f);
  set.splitFaceLimit = 0;
  {
    OwnedResult kept(set.splitMeshForPointLight(floor.mesh, 1, kShadowSplitMeshLight.x, kShadowSplitMeshLight.y, kShadowSplitMeshLight.z, Tolerances{}));
    EXPECT_EQ(kept->faceCount, floor.mesh.faceCount);
    EXPECT_NEAR(markedArea(*kept.mesh, 1), 256.0f, 1e-2f);
  }
  set.splitFaceLimit = kMaxShadowSplitFaces;
  OwnedResult both(set.splitMeshForPointLight(floor.mesh, 1, kShadowSplitMeshLight.x, kShadowSplitMeshLight.y, kShadowSplitMeshLight.z, Tolerances{}));
  EXPECT_NEAR(markedArea(*both.mesh, 0), 18.0f, 1e-3f);
}

// The second light's split keeps the first light's bit apart: four masks.
TEST(ShadowSplitMeshTest, SecondLightSplitsPerMask) {
  ShadowBsp firstSet;
  ShadowBsp secondSet;
  LinkedList<BspPolygon> first;
  LinkedList<BspPolygon> second;
  appendSquareOccluder(first, Vec3(0, -5, 0), 0.75f, kShadowSplitMeshLight);
  // The second light stands beside the first; its shadow overlaps the first's.
  const Vec3 light2(1, -10, 0);
  appendSquareOccluder(second, Vec3(1, -5, 0), 0.75f, light2);
  firstSet.addTree(first, Tolerances{});
  secondSet.addTree(second, Tolerances{});
  OwnedMesh floor;
  makeShadowFloor(floor.mesh, 8, 8, 16.0f);
  OwnedResult once(firstSet.splitMeshForPointLight(floor.mesh, 1, kShadowSplitMeshLight.x, kShadowSplitMeshLight.y, kShadowSplitMeshLight.z, Tolerances{}));
  OwnedResult twice(secondSet.splitMeshForPointLight(*once.mesh, 2, light2.x, light2.y, light2.z, Tolerances{}));
  // Shadows: x in [-1.5, 1.5] and x in [-0.5, 2.5], both z in [-1.5, 1.5].
  EXPECT_NEAR(markedArea(*twice.mesh, 0), 2.0f * 3.0f, 1e-3f);
  EXPECT_NEAR(markedArea(*twice.mesh, 1), 1.0f * 3.0f, 1e-3f);
  EXPECT_NEAR(markedArea(*twice.mesh, 2), 1.0f * 3.0f, 1e-3f);
  EXPECT_NEAR(markedArea(*twice.mesh, 3), 256.0f - 12.0f, 1e-2f);
}

}  // namespace
}  // namespace kro
