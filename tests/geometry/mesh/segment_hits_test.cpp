#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// Every face's normal from its corners ((P2 - P0) x (P1 - P0), unit), then the
// world fields from POS and ROT.
void placeInWorld(MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    MeshFace& face = mesh.faces[f];
    const Vec3& p0 = face.vp[0]->position;
    const Vec3 a = face.vp[2]->position.minus(p0.x, p0.y, p0.z);
    const Vec3 b = face.vp[1]->position.minus(p0.x, p0.y, p0.z);
    face.normal = a.cross(b.x, b.y, b.z);
    face.normal.normalize();
  }
  mesh.updateWorldTransform();
}

// The triangle (0,0,z) (1,0,z) (0,1,z), normal (0, 0, -1).
void addTriangleAt(std::vector<Vec3>& positions, float z) {
  positions.push_back(Vec3(0, 0, z));
  positions.push_back(Vec3(1, 0, z));
  positions.push_back(Vec3(0, 1, z));
}

TEST(SegmentHitsFace, Cases) {
  struct Case {
    const char* what;
    Vec3 start;
    Vec3 end;
    bool hit;
  };
  const Case kCases[] = {
      {"through the inside", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, true},
      {"end on the plane", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 0}, false},
      {"start on the plane", {0.25f, 0.25f, 0}, {0.25f, 0.25f, 1}, false},
      {"through an edge", {0.5f, 0, -1}, {0.5f, 0, 1}, true},
      {"through the slanted edge", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true},
      {"through a corner", {0, 0, -1}, {0, 0, 1}, true},
      {"beside the face", {0.6f, 0.6f, -1}, {0.6f, 0.6f, 1}, false},
      {"both ends on one side", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 2}, false},
      {"in the plane", {-1, 0.25f, 0}, {2, 0.25f, 0}, false},
      {"NaN end", {0.25f, 0.25f, -1}, {NAN, 0.25f, 1}, false},
  };
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  placeInWorld(m.mesh);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    m.mesh.hitPoint.set(9, 9, 9);
    EXPECT_EQ(m.mesh.segmentHitsFace(c.start, c.end, m.mesh.faces[0]), c.hit);
    if (c.hit) {
      expectVec(m.mesh.hitPoint, c.start.x, c.start.y, 0);
    } else {
      expectVec(m.mesh.hitPoint, 9, 9, 9);
    }
  }
}

TEST(SegmentHitsFace, ZeroNormalNeverHits) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}});
  placeInWorld(m.mesh);
  EXPECT_FALSE(m.mesh.segmentHitsFace(Vec3(0.5f, -1, 0), Vec3(0.5f, 1, 0), m.mesh.faces[0]));
}

TEST(SegmentHitsFace, UsesWorldPositions) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  m.mesh.POS.set(10, 0, 0);
  placeInWorld(m.mesh);
  EXPECT_FALSE(m.mesh.segmentHitsFace(Vec3(0.25f, 0.25f, -1), Vec3(0.25f, 0.25f, 1), m.mesh.faces[0]));
  EXPECT_TRUE(m.mesh.segmentHitsFace(Vec3(10.25f, 0.25f, -1), Vec3(10.25f, 0.25f, 1), m.mesh.faces[0]));
  expectVec(m.mesh.hitPoint, 10.25f, 0.25f, 0);
}

// Two triangles crossed by the segment (0.2, 0.2, 0) -> (0.2, 0.2, 5) at
// z = first and z = second, in this face order.
void buildTwoCrossings(MeshObject& mesh, float first, float second) {
  std::vector<Vec3> p;
  addTriangleAt(p, first);
  addTriangleAt(p, second);
  buildMesh(mesh, {p[0], p[1], p[2], p[3], p[4], p[5]}, {{0, 1, 2}, {3, 4, 5}});
  placeInWorld(mesh);
}

TEST(FindSegmentHit, Cases) {
  struct Case {
    const char* what;
    float first;   // z of face 0
    float second;  // z of face 1
    float reference;
    bool result;
    int32_t face;
    float hitZ;
  };
  const Case kCases[] = {
      // The lowest index wins even though face 1 is crossed nearer the start.
      {"reference at the start", 3, 1, 0, true, 0, 3},
      {"reference between, near face first", 1, 3, 2, true, 1, 3},
      {"reference between, far face first", 3, 1, 2, true, 0, 3},
      // Nothing beyond the reference: false, the last crossing stays.
      {"reference beyond both", 1, 3, 4, false, 1, 3},
      {"reference beyond both, far face first", 3, 1, 4, false, 1, 1},
  };
  const Vec3 start(0.2f, 0.2f, 0);
  const Vec3 end(0.2f, 0.2f, 5);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OwnedMesh m;
    buildTwoCrossings(m.mesh, c.first, c.second);
    m.mesh.hitFace = -1;
    EXPECT_EQ(m.mesh.findSegmentHit(start, end, Vec3(0.2f, 0.2f, c.reference)), c.result);
    EXPECT_EQ(m.mesh.hitFace, c.face);
    expectVec(m.mesh.hitPoint, 0.2f, 0.2f, c.hitZ);
  }
}

TEST(FindSegmentHit, NoCrossingLeavesTheHitFields) {
  OwnedMesh m;
  buildTwoCrossings(m.mesh, 1, 3);
  m.mesh.hitFace = 7;
  m.mesh.hitPoint.set(1, 2, 3);
  EXPECT_FALSE(m.mesh.findSegmentHit(Vec3(5, 5, 0), Vec3(5, 5, 5), Vec3(5, 5, 0)));
  EXPECT_EQ(m.mesh.hitFace, 7);
  expectVec(m.mesh.hitPoint, 1, 2, 3);
}

// boundsOverlap as it is defined: any pair of world positions closer than 0.1.
bool overlapReference(const MeshObject& a, const MeshObject& b) {
  for (int32_t i = 0; i < a.vertexCount; ++i) {
    for (int32_t j = 0; j < b.vertexCount; ++j) {
      const Vec3& p = a.vertices[i].worldPosition;
      const Vec3& q = b.vertices[j].worldPosition;
      if (p.minus(q.x, q.y, q.z).length() < 0.1) return true;
    }
  }
  return false;
}

// A mesh of loose vertices at the given world positions, with bounds that
// overlap everything so that only the vertex test decides.
void buildHitPoints(MeshObject& mesh, const std::vector<Vec3>& points) {
  mesh.allocateArrays(static_cast<int32_t>(points.size()), 0);
  for (size_t i = 0; i < points.size(); ++i) {
    mesh.vertices[i] = MeshVertex{};
    mesh.vertices[i].worldPosition = points[i];
  }
  const float wide[6] = {-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f};
  for (int k = 0; k < 6; ++k) mesh.worldBounds[k] = wide[k];
}

TEST(BoundsOverlap, ClosestPairDecides) {
  struct Case {
    const char* what;
    Vec3 offset;  // of the second unit box of corners
    bool touching;
  };
  const Case kCases[] = {
      {"boxes overlap, closest corners 0.2 apart", {1.2f, 0, 0}, false},
      {"closest corners 0.05 apart", {1.05f, 0, 0}, true},
      {"shared corner", {1, 1, 1}, true},
      {"far apart", {50, 0, 0}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OwnedMesh a;
    OwnedMesh b;
    a.mesh.makeSharedVertexBox(1, 1, 1);
    b.mesh.makeSharedVertexBox(1, 1, 1);
    b.mesh.POS = c.offset;
    a.mesh.updateWorldTransform();
    b.mesh.updateWorldTransform();
    // Bounds as the World keeps them, widened so that the boxes overlap.
    for (MeshObject* m : {&a.mesh, &b.mesh}) {
      const float bounds[6] = {m->POS.x - 1, m->POS.x + 1, m->POS.y - 1, m->POS.y + 1, m->POS.z - 1, m->POS.z + 1};
      for (int k = 0; k < 6; ++k) m->worldBounds[k] = bounds[k];
    }
    EXPECT_EQ(a.mesh.boundsOverlap(b.mesh), c.touching);
    EXPECT_EQ(b.mesh.boundsOverlap(a.mesh), c.touching);
  }
}

TEST(BoundsOverlap, BoxesApartOnAnyAxisSkipTheVertices) {
  // Both meshes hold a vertex at the origin, so a search of the vertices
  // would find them touching: false means the box test decided alone.
  struct Case {
    const char* what;
    float second[6];  // the second mesh's bounds; the first's are 0..1 on each axis
    bool searched;
  };
  const Case kCases[] = {
      {"apart on every axis", {5, 6, 5, 6, 5, 6}, false},
      {"apart in x only", {5, 6, 0, 1, 0, 1}, false},
      {"apart in y only", {0, 1, 5, 6, 0, 1}, false},
      {"apart in z only", {0, 1, 0, 1, 5, 6}, false},
      // Each box is widened by the distance: a gap under twice it still searches.
      {"0.15 apart in x", {1.15f, 2, 0, 1, 0, 1}, true},
      {"0.25 apart in z", {0, 1, 0, 1, 1.25f, 2}, false},
      {"overlapping", {0.5f, 2, 0.5f, 2, 0.5f, 2}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OwnedMesh a;
    OwnedMesh b;
    buildHitPoints(a.mesh, {{0, 0, 0}});
    buildHitPoints(b.mesh, {{0, 0, 0}});
    const float unit[6] = {0, 1, 0, 1, 0, 1};
    for (int k = 0; k < 6; ++k) {
      a.mesh.worldBounds[k] = unit[k];
      b.mesh.worldBounds[k] = c.second[k];
    }
    EXPECT_EQ(a.mesh.boundsOverlap(b.mesh), c.searched);
    EXPECT_EQ(b.mesh.boundsOverlap(a.mesh), c.searched);
  }
}

// Lattices with coincident points, pairs a hair inside and outside the
// distance, points far outside the other grid, NaN and infinities.
TEST(BoundsOverlap, EqualsThePairwiseDefinition) {
  std::mt19937 random(18);
  int touching = 0;
  const float steps[] = {0.0f, 0.05f, 0.1f, 0.0999999f, 0.1000001f, 0.15f, 0.2f};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<Vec3> mine;
    std::vector<Vec3> theirs;
    const int pairs = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < pairs; ++i) {
      // Spread over several grid cells, pairs across cell borders.
      const Vec3 base(static_cast<float>(random() % 12) * 0.3f, static_cast<float>(random() % 4) * 0.3f,
                      static_cast<float>(random() % 3) * 0.3f);
      theirs.push_back(base);
      const float step = steps[random() % 7];
      const int axis = static_cast<int>(random() % 3);
      Vec3 near = base;
      (axis == 0 ? near.x : axis == 1 ? near.y : near.z) += step + static_cast<float>(random() % 3) * 0.3f;
      mine.push_back(near);
    }
    if (round % 5 == 0) mine.push_back(Vec3(NAN, 0, 0));
    if (round % 7 == 0) theirs.push_back(Vec3(INFINITY, 0, 0));
    if (round % 11 == 0) mine.push_back(Vec3(INFINITY, 0, 0));
    if (round % 13 == 0) mine.push_back(Vec3(1e30f, -1e30f, 0));
    OwnedMesh a;
    OwnedMesh b;
    buildHitPoints(a.mesh, mine);
    buildHitPoints(b.mesh, theirs);
    const bool expected = overlapReference(a.mesh, b.mesh);
    touching += expected ? 1 : 0;
    EXPECT_EQ(a.mesh.boundsOverlap(b.mesh), expected);
    EXPECT_EQ(b.mesh.boundsOverlap(a.mesh), overlapReference(b.mesh, a.mesh));
  }
  // The fixtures give both answers often.
  EXPECT_GT(touching, 40);
  EXPECT_LT(touching, 160);
}

TEST(BoundsOverlap, NonFinitePointsNeverTouch) {
  OwnedMesh a;
  OwnedMesh b;
  buildHitPoints(a.mesh, {{NAN, NAN, NAN}, {INFINITY, 0, 0}});
  buildHitPoints(b.mesh, {{NAN, NAN, NAN}, {INFINITY, 0, 0}});
  EXPECT_FALSE(a.mesh.boundsOverlap(b.mesh));
}

}  // namespace
}  // namespace kro
