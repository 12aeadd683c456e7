// The welded append and its face test, and the welded gathering checked against
// the quadratic search it replaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/tolerances.h"
#include "tests/geometry/modelling/accumulator_fixtures.h"

namespace kro {
namespace {

TEST(FaceIsNonDegenerate, NeedsOneCornerWithTwoLongEdges) {
  struct Case {
    const char* name;
    Vec3 p[3];
    bool passes;
  };
  // With the default tolerances an edge of about 0.0009 counts as short and one of 0.0018 as long.
  // In the second case the corner at (0, 0, 1) still joins two long edges; in the third only one
  // edge is long, so no corner does. The last has long edges but a zero cross product, so there is
  // no normal to take.
  const Case cases[] = {
      {"long edges", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, true},
      {"one short edge", {{0, 0, 0}, {0.0005f, 0, 0}, {0, 0, 1}}, true},
      {"two short edges", {{0, 0, 0}, {0.0009f, 0, 0}, {0.0018f, 0, 0.0001f}}, false},
      {"collinear corners", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshVertex vertices[3] = {};
    for (int i = 0; i < 3; ++i) vertices[i].position = c.p[i];
    MeshFace face{};
    face.setIndices(0, 1, 2);
    // A value no unit normal can have, so an untouched normal is told apart from a written one.
    face.normal.set(7, 7, 7);
    // On success the function also writes the face normal, at unit length: the short-edge case has
    // a cross product of only 0.0005 along y and still yields (0, 1, 0).
    EXPECT_EQ(faceIsNonDegenerate(face, vertices), c.passes);
    // (P2 - P0) x (P1 - P0) of these corners points along +y; a failure leaves the normal.
    if (c.passes) {
      expectVec(face.normal, 0, 1, 0);
    } else {
      expectVec(face.normal, 7, 7, 7);
    }
  }
}

// A mesh of lone vertices (no faces), placed at its POS.
void buildPoints(MeshObject& mesh, std::initializer_list<Vec3> points) {
  buildMesh(mesh, points, {});
  // The world appends gather world positions, so these must be brought up to date before the
  // points are used.
  mesh.updateWorldTransform();
}

TEST(MeshAccumulatorWeld, DropsCollapsedAndTurnedFacesAndKeepsTheRest) {
  OwnedAccumulator owned(16, 8);
  OwnedMesh anchors;
  // Anchor 1 is placed at z = -0.1, just beyond the edge of face 1 that runs along z = 0. The
  // corner at z = 0.3 is 0.4 away from it, within the tolerance of 0.5, and crosses that edge when
  // it snaps.
  buildPoints(anchors.mesh, {{0, 0, 0}, {11, 0, -0.1f}});
  ASSERT_TRUE(owned.acc.appendWorldMesh(anchors.mesh));
  OwnedMesh mesh;
  // Face 0 lies within reach of anchor 0 only: all three corners weld into it.
  // Face 1's third corner snaps to anchor 1 across its long edge and turns over.
  // Face 2 stays as it is.
  buildMesh(mesh.mesh,
            {{0.4f, 0, 0}, {-0.2f, 0, 0.35f}, {-0.2f, 0, -0.35f}, {10, 0, 0}, {12, 0, 0}, {11, 0, 0.3f},
             {20, 0, 0}, {21, 0, 0}, {21, 0, 1}},
            {{0, 2, 1}, {3, 5, 4}, {6, 7, 8}});
  // Whether a face has turned over is judged against the normal it had before welding, so the
  // normals must exist by then.
  mesh.mesh.computeNormals(kAllFaces, Tolerances{});
  for (int f = 0; f < 3; ++f) {
    MeshFace& face = mesh.mesh.faces[f];
    face.mark = 5;
    face.texture = 9;
    face.texture2 = 4;
    face.extra[1] = 1.5f;
    face.drawScale = 3;
    face.uv[1].set(0.5f, 0.5f);
  }
  // Vertex 7 is the middle corner of face 2, the one that survives, so its weight can be looked up
  // in the result.
  mesh.mesh.vertices[7].weights[0] = 0.5f;
  mesh.mesh.updateWorldTransform();
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(mesh.mesh, 0.5f, Tolerances{}));
  // The five new vertices are source vertices 3, 4, 6, 7 and 8. The first two belong only to the
  // dropped face 1: dropping a face does not take back the vertices it brought.
  EXPECT_EQ(owned.acc.vertexCount, 2 + 5);
  ASSERT_EQ(owned.acc.faceCount, 1);
  const MeshFace& kept = owned.acc.faces[0];
  expectVec(owned.acc.vertices[kept.v[1]].position, 21, 0, 0);
  expectVec(kept.normal, 0, 1, 0);
  // The welded append takes over less than the plain world append: texture and extra are kept,
  // while the mark, second texture, draw scale, face UVs and vertex weights are zero in the
  // result.
  EXPECT_EQ(kept.mark, 0u);
  EXPECT_EQ(kept.texture, 9);
  EXPECT_EQ(kept.extra[1], 1.5f);
  EXPECT_EQ(kept.texture2, 0);
  EXPECT_EQ(kept.drawScale, 0);
  EXPECT_EQ(kept.uv[1].x, 0.0f);
  EXPECT_EQ(owned.acc.vertices[kept.v[1]].weights[0], 0.0f);
}

// The mesh keeps its morph keys and its vertex work words: the World passes its
// own objects.
TEST(MeshAccumulatorWeld, LeavesTheInputAsItWas) {
  OwnedAccumulator owned(16, 8);
  OwnedMesh square;
  buildUnitSquare(square.mesh);
  square.mesh.morphKeys[0] = new MorphKeyVertex[4]();
  square.mesh.morphKeyCount = 1;
  // Values that no append would write by itself, so any use of these words would show. The plane
  // and per-face appends do write to them in their source; the welded one must not.
  for (int32_t i = 0; i < 4; ++i) {
    square.mesh.vertices[i].flag = 7;
    square.mesh.vertices[i].newIndex = 70 + i;
  }
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(square.mesh, 0.01f, Tolerances{}));
  EXPECT_EQ(owned.acc.vertexCount, 4);
  EXPECT_EQ(owned.acc.faceCount, 2);
  EXPECT_EQ(square.mesh.morphKeyCount, 1);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(square.mesh.vertices[i].flag, 7);
    EXPECT_EQ(square.mesh.vertices[i].newIndex, 70 + i);
  }
}

TEST(MeshAccumulatorWeld, TheLastGatheredVertexWithinReachWins) {
  OwnedAccumulator owned(16, 8);
  OwnedMesh anchors;
  // The corner at x = 0.02 is 0.02 from anchor 0 and 0.03 from anchor 1, both within 0.1. The
  // third anchor is far off and shows that being last counts only within reach.
  buildPoints(anchors.mesh, {{0, 0, 0}, {0.05f, 0, 0}, {5, 5, 5}});
  ASSERT_TRUE(owned.acc.appendWorldMesh(anchors.mesh));
  OwnedMesh tri;
  buildMesh(tri.mesh, {{0.02f, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 2, 1}});
  tri.mesh.computeNormals(kAllFaces, Tolerances{});
  tri.mesh.updateWorldTransform();
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(tri.mesh, 0.1f, Tolerances{}));
  ASSERT_EQ(owned.acc.faceCount, 1);
  // Index 1 wins although anchor 0 is nearer: order decides, not distance. A search that stopped
  // at the first or the nearest match would give 0.
  EXPECT_EQ(owned.acc.faces[0].v[0], 1u);
  // Three anchors plus the two corners that matched nothing.
  EXPECT_EQ(owned.acc.vertexCount, 5);
}

// Only what the result needs counts: a square welded onto itself needs no room
// for vertices.
TEST(MeshAccumulatorWeld, RoomIsCheckedForTheVerticesItAdds) {
  OwnedAccumulator owned(4, 4);
  OwnedMesh square;
  buildUnitSquare(square.mesh);
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(square.mesh, 0.01f, Tolerances{}));
  // The vertex array is already full at 4 of 4, yet this succeeds because each corner finds its
  // match. The two faces are added again, as equal faces are not merged.
  EXPECT_TRUE(owned.acc.appendWorldMeshWelded(square.mesh, 0.01f, Tolerances{}));
  EXPECT_EQ(owned.acc.vertexCount, 4);
  EXPECT_EQ(owned.acc.faceCount, 4);
  // This time the faces run out: 4 are held, 4 fit, and two more would be needed.
  EXPECT_FALSE(owned.acc.appendWorldMeshWelded(square.mesh, 0.01f, Tolerances{}));
  EXPECT_EQ(owned.acc.faceCount, 4);
}

// After reset the gathering holds new vertices at the old indices: the weld must
// see them, not the positions it saw before.
TEST(MeshAccumulatorWeld, AfterResetMatchesOnlyTheNewVertices) {
  OwnedAccumulator owned(16, 8);
  OwnedMesh first;
  OwnedMesh second;
  buildUnitSquare(first.mesh);
  buildUnitSquare(second.mesh);
  // Far from the first square, so neither can match the other's vertices by accident.
  second.mesh.POS.set(50, 0, 0);
  second.mesh.updateWorldTransform();
  // The second weld searches the first one's vertices, so they are in the grid.
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(first.mesh, 0.01f, Tolerances{}));
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(first.mesh, 0.01f, Tolerances{}));
  ASSERT_EQ(owned.acc.vertexCount, 4);
  owned.acc.reset();
  // These vertices take indices 0 to 3, the same ones the first square had before the reset.
  ASSERT_TRUE(owned.acc.appendWorldMesh(second.mesh));
  ASSERT_EQ(owned.acc.vertexCount, 4);
  // All four corners must match the vertices gathered since the reset, so nothing is added.
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(second.mesh, 0.01f, Tolerances{}));
  EXPECT_EQ(owned.acc.vertexCount, 4);
  // The first square's old positions are no longer in the gathering. If the search still knew
  // them, the corners would be joined to vertices 50 units away and the count would stay at 4.
  ASSERT_TRUE(owned.acc.appendWorldMeshWelded(first.mesh, 0.01f, Tolerances{}));
  EXPECT_EQ(owned.acc.vertexCount, 8);
}

// NaN and infinite coordinates never match; huge and tiny ones match by the
// distance test alone.
TEST(MeshAccumulatorWeld, ExtremeCoordinatesAndTolerances) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vec3 gathered;
    Vec3 point;
    float tolerance;
    bool matches;
  };
  // A match needs a distance strictly below the tolerance, so equal values such as 0 and 0 or 0.5
  // and 0.5 stay apart, and a comparison with NaN is false. Infinity minus infinity is NaN, so
  // equal infinite points do not match either. With an infinite tolerance, a distance of 2e15
  // passes, but 2e30 overflows to infinity when squared and infinity is not below infinity.
  const Case cases[] = {
      {"NaN", {nan, 0, 0}, {nan, 0, 0}, 0.1f, false},
      {"infinite", {inf, 0, 0}, {inf, 0, 0}, 0.1f, false},
      {"NaN point", {0, 0, 0}, {0, nan, 0}, 0.1f, false},
      {"huge", {3e38f, 3e38f, -3e38f}, {3e38f, 3e38f, -3e38f}, 1e-3f, true},
      {"huge apart", {3e38f, 0, 0}, {-3e38f, 0, 0}, 1e-3f, false},
      {"tiny tolerance", {1e-30f, 0, 0}, {0, 0, 0}, 1e-20f, true},
      {"infinite tolerance", {-1e15f, 5, 0}, {1e15f, 0, 0}, inf, true},
      {"distance overflows", {-1e30f, 5, 0}, {1e30f, 0, 0}, inf, false},
      {"NaN tolerance", {0, 0, 0}, {0, 0, 0}, nan, false},
      {"zero tolerance", {0, 0, 0}, {0, 0, 0}, 0.0f, false},
      {"exactly at the tolerance", {0, 0, 0}, {0.5f, 0, 0}, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedAccumulator owned(4, 1);
    OwnedMesh gathered;
    buildPoints(gathered.mesh, {c.gathered});
    // The plain append puts the first point in without any search, so only the second call decides
    // the match.
    ASSERT_TRUE(owned.acc.appendWorldMesh(gathered.mesh));
    OwnedMesh point;
    buildPoints(point.mesh, {c.point});
    ASSERT_TRUE(owned.acc.appendWorldMeshWelded(point.mesh, c.tolerance, Tolerances{}));
    // One vertex means that the point was joined to the gathered one, two that it was added beside
    // it. There are no faces to take part.
    EXPECT_EQ(owned.acc.vertexCount, c.matches ? 1 : 2);
  }
}

// --- the welded gathering by the quadratic search, written out plainly ---

struct Gathering {
  // Face corners index this vector. It grows as needed, so the reference has no room limit and
  // never refuses a mesh.
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
};

// Welds the mesh within itself, matches what is left against the vertices gathered so far, appends
// those without a match and then filters the faces. It is the yardstick for appendWorldMeshWelded,
// so the order of vertices and faces must come out the same, not just the set of them.
void referenceWelded(Gathering& g, const MeshObject& mesh, float tolerance) {
  OwnedResult copy(mesh.clone());  // the fixtures carry no morph keys
  // The first argument is a multiple of the point tolerance, so dividing by it here makes the
  // product the wanted distance again.
  OwnedResult welded(copy->weldByPosition(tolerance / Tolerances{}.point, Tolerances{}));
  welded->updateWorldTransform();
  // Fixed before anything is added: vertices of this mesh are matched against earlier ones only,
  // not against each other, which the weld above has already dealt with.
  const int32_t gathered = static_cast<int32_t>(g.vertices.size());
  std::vector<int32_t> index(static_cast<size_t>(welded->vertexCount), -1);
  for (int32_t i = 0; i < welded->vertexCount; ++i) {
    const Vec3& p = welded->vertices[i].worldPosition;
    for (int32_t j = 0; j < gathered; ++j) {
      const Vec3& q = g.vertices[j].position;
      // There is no break after a match, so a later vertex within reach replaces an earlier one
      // and the last wins. The strict comparison keeps pairs exactly at the tolerance apart.
      if (q.minus(p.x, p.y, p.z).length() < tolerance) index[i] = j;
    }
  }
  for (int32_t i = 0; i < welded->vertexCount; ++i) {
    if (index[i] >= 0) continue;
    const MeshVertex& from = welded->vertices[i];
    // Starts from zero and takes only these fields; weights, bones and work words stay zero, as in
    // the welded append.
    MeshVertex v{};
    v.position = from.worldPosition;
    v.normal = from.worldNormal;
    v.uv0 = from.uv0;
    v.uv1 = from.uv1;
    std::memcpy(v.colour, from.colour, sizeof(v.colour));
    index[i] = static_cast<int32_t>(g.vertices.size());
    g.vertices.push_back(v);
  }
  for (int32_t f = 0; f < welded->faceCount; ++f) {
    const MeshFace& from = welded->faces[f];
    MeshFace face{};
    face.setIndices(index[from.v[0]], index[from.v[1]], index[from.v[2]]);
    // The call also stores the normal of the welded corners in face.normal, which the next test
    // reads, so the two cannot change places.
    if (!faceIsNonDegenerate(face, g.vertices.data())) continue;
    const Vec3& n = from.worldNormal;
    // A negative dot product means that the corners now run the other way round as seen from the
    // original normal. Zero does not drop the face.
    if (face.normal.x * n.x + face.normal.y * n.y + face.normal.z * n.z < 0.0f) continue;
    if (face.v[0] == face.v[1] || face.v[1] == face.v[2] || face.v[0] == face.v[2]) continue;
    // The computed normal served only for the test above; the gathered face keeps the world normal
    // of the source.
    face.normal = n;
    face.texture = from.texture;
    std::memcpy(face.extra, from.extra, sizeof(face.extra));
    g.faces.push_back(face);
  }
}

// Comparing bytes is stricter than comparing floats in one way and looser in another: 0 and -0
// differ, while a NaN equals a NaN with the same bits.
bool sameBits(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// The counts are asserted first because the loops index both sides by them. A failed ASSERT leaves
// only this function, so the caller has to check for failure itself.
void expectSameGathering(const MeshAccumulator& acc, const Gathering& g) {
  ASSERT_EQ(acc.vertexCount, static_cast<int32_t>(g.vertices.size()));
  ASSERT_EQ(acc.faceCount, static_cast<int32_t>(g.faces.size()));
  for (int32_t i = 0; i < acc.vertexCount; ++i) {
    const MeshVertex& a = acc.vertices[i];
    const MeshVertex& b = g.vertices[i];
    EXPECT_TRUE(sameBits(&a.position, &b.position, sizeof(Vec3)) && sameBits(&a.normal, &b.normal, sizeof(Vec3)) &&
                sameBits(&a.uv0, &b.uv0, sizeof(Vec2)) && sameBits(&a.uv1, &b.uv1, sizeof(Vec2)) &&
                sameBits(a.colour, b.colour, sizeof(a.colour)))
        << "vertex " << i;
  }
  for (int32_t f = 0; f < acc.faceCount; ++f) {
    const MeshFace& a = acc.faces[f];
    const MeshFace& b = g.faces[f];
    // The mark is held against zero and not against the reference, so a caller that gathers by the
    // plain append must clear it first.
    EXPECT_TRUE(sameBits(a.v, b.v, sizeof(a.v)) && sameBits(&a.normal, &b.normal, sizeof(Vec3)) &&
                a.texture == b.texture && sameBits(a.extra, b.extra, sizeof(a.extra)) && a.mark == 0)
        << "face " << f;
  }
}

// Points on a 0.25 lattice give coincident points and pairs exactly at the
// tolerances 0.25, 0.5 and 1 (which stay apart); mixed with plain appends and
// resets, and with tolerances that make the grid change its cells.
TEST(MeshAccumulatorWeld, EqualsTheQuadraticSearchOnRandomMeshes) {
  std::mt19937 random(112);
  const auto pick = [&random](int span) { return static_cast<int>(random() % static_cast<uint32_t>(span)); };
  // The value 0.25 stands twice and is drawn twice as often. On the lattice, 0.1 joins only
  // coincident points, while 0.3 also joins neighbours 0.25 apart.
  const float tolerances[] = {0.25f, 0.5f, 0.3f, 1.0f, 0.1f, 0.25f};
  for (int round = 0; round < 60; ++round) {
    // Eight steps add at most 8 x 8 = 64 vertices and 8 x 6 = 48 faces, so no append is refused
    // for want of room.
    OwnedAccumulator owned(512, 512);
    Gathering reference;
    for (int step = 0; step < 8; ++step) {
      OwnedMesh mesh;
      const int32_t vertices = 3 + pick(6);
      const int32_t faces = 1 + pick(6);
      mesh.mesh.allocateArrays(vertices, faces);
      for (int32_t i = 0; i < vertices; ++i) {
        MeshVertex& v = mesh.mesh.vertices[i];
        v = MeshVertex{};
        // Multiples of 0.25 are exact in binary, so a distance along an axis can equal a tolerance
        // to the last bit.
        v.position.set(0.25f * static_cast<float>(pick(5)), 0.25f * static_cast<float>(pick(3)),
                       0.25f * static_cast<float>(pick(5)));
        v.uv0.set(static_cast<float>(pick(4)), 0.5f);
        v.setColor(0.25f * static_cast<float>(pick(4)), 1, 1, 1);
      }
      for (int32_t f = 0; f < faces; ++f) {
        mesh.mesh.faces[f] = MeshFace{};
        mesh.mesh.faces[f].setIndices(pick(vertices), pick(vertices), pick(vertices));
        mesh.mesh.faces[f].texture = static_cast<uint16_t>(pick(3));
        // Numbers the faces within their mesh, so a face dropped or moved out of order shows in
        // the comparison even if its corners look alike.
        mesh.mesh.faces[f].extra[0] = static_cast<float>(f);
      }
      mesh.mesh.resolveFaceVertexPointers();
      mesh.mesh.computeNormals(kAllFaces, Tolerances{});
      // The offset runs from -0.5 to 0.5 in steps of 0.25, which keeps the world positions on the
      // lattice and makes different meshes overlap.
      mesh.mesh.POS.set(0.25f * static_cast<float>(pick(5) - 2), 0, 0.25f * static_cast<float>(pick(5) - 2));
      mesh.mesh.updateWorldTransform();
      // One step in ten on average resets, one appends plainly, and the other eight weld.
      const int action = pick(10);
      if (action == 0) {
        owned.acc.reset();
        reference = Gathering{};
      } else if (action == 1) {
        ASSERT_TRUE(owned.acc.appendWorldMesh(mesh.mesh));
        // These entries make the vector long enough; the loop below then replaces them with the
        // vertices actually gathered.
        for (int32_t i = 0; i < vertices; ++i) {
          MeshVertex v{};
          v.position = mesh.mesh.vertices[i].worldPosition;
          reference.vertices.push_back(v);
        }
        // Only positions of plain-appended vertices take part in later welds.
        for (int32_t i = owned.acc.vertexCount - vertices; i < owned.acc.vertexCount; ++i) {
          reference.vertices[i] = owned.acc.vertices[i];
        }
        for (int32_t f = owned.acc.faceCount - faces; f < owned.acc.faceCount; ++f) {
          MeshFace face = owned.acc.faces[f];
          // The plain append carries marks over, but the comparison expects zero, so the mark is
          // cleared on both sides.
          face.mark = 0;
          owned.acc.faces[f].mark = 0;
          reference.faces.push_back(face);
        }
      } else {
        const float tolerance = tolerances[pick(6)];
        ASSERT_TRUE(owned.acc.appendWorldMeshWelded(mesh.mesh, tolerance, Tolerances{}));
        referenceWelded(reference, mesh.mesh, tolerance);
      }
      // Compared after each step, so a difference is reported at the append that caused it and not
      // several meshes later.
      expectSameGathering(owned.acc, reference);
      // Once the two sides differ, every later step would differ too, so the test ends at the
      // first failure.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace kro
