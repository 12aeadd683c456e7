/*
 * Checks the calls that build a new mesh with nearby vertices merged. weldedCopy merges within a
 * given distance and keeps the object's settings; weldByPosition and weldByPositionAndUv take a
 * scale and a Tolerances, and the latter also compares texture coordinates. The source keeps its
 * vertices and faces, but newIndex and flag on its vertices record where each one went. The calls
 * differ in which collapsed faces they drop and which fields they carry over, so the tests pin
 * these down one by one. Degenerate input follows: an empty mesh, coordinates near the float
 * limits and a coordinate that is not a number.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "geometry/geometry.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// Two triangles of the unit square, each on its own three vertices.
void buildSplitSquare(MeshObject& mesh) {
  // Vertices 1 and 3 coincide, as do 2 and 5, so 4 of the 6 remain after a weld.
  buildMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
  std::strcpy(mesh.name, "SQUARE");
  mesh.POS.set(1, 2, 3);
  mesh.lightSlots[5] = -666;
  mesh.copyFlag = 1;
  for (int i = 0; i < 6; ++i) {
    // The value i + 1 tells which source vertex a welded one was taken from.
    mesh.vertices[i].bones[2] = static_cast<uint8_t>(i + 1);
    mesh.vertices[i].weights[1] = 0.5f;
  }
  mesh.faces[1].mark = 9;
  mesh.faces[1].texture = 4;
  mesh.faces[1].uv[1].set(0.25f, 0.75f);
}

TEST(WeldedCopy, SharedEdgeBecomesFourVertices) {
  OwnedMesh source;
  buildSplitSquare(source.mesh);
  const OwnedResult welded(source.mesh.weldedCopy(0.001f));
  ASSERT_EQ(welded->vertexCount, 4);
  ASSERT_EQ(welded->faceCount, 2);
  // Source vertices 3, 4 and 5 map to 1, 3 and 2, which turns face (3, 4, 5) into (1, 3, 2).
  const uint32_t expected[2][3] = {{0, 1, 2}, {1, 3, 2}};
  for (int f = 0; f < 2; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(welded->faces[f].v[k], expected[f][k]);
    // group receives the index of the source face, so a face can be traced back even when earlier
    // ones were dropped.
    EXPECT_EQ(welded->faces[f].group, static_cast<uint32_t>(f));
  }
  EXPECT_EQ(welded->faces[1].mark, 9u);
  EXPECT_EQ(welded->faces[1].texture, 4);
  EXPECT_FLOAT_EQ(welded->faces[1].uv[1].y, 0.75f);
  // Welded vertex 3 comes from source vertex 4, hence 4 + 1.
  EXPECT_EQ(welded->vertices[3].bones[2], 5);
  EXPECT_FLOAT_EQ(welded->vertices[3].weights[1], 0.5f);
  EXPECT_STREQ(welded->name, "SQUARE");
  expectVec(welded->POS, 1, 2, 3);
  EXPECT_EQ(welded->lightSlots[5], -666);
  EXPECT_EQ(welded->copyFlag, 1);
  expectPointersInto(*welded.mesh);
  // The source geometry is untouched.
  EXPECT_EQ(source.mesh.vertexCount, 6);
  EXPECT_EQ(source.mesh.faces[1].v[0], 3u);
}

TEST(WeldedCopy, FullyMergedFaceIsDroppedAndLastMatchDecides) {
  OwnedMesh source;
  // Face 0 shrinks to a point; face 1 keeps two merged corners.
  buildMesh(source.mesh, {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {5, 0, 0}, {5.8f, 0, 0}, {5.5f, 0, 0}},
            {{0, 1, 2}, {0, 1, 3}, {3, 4, 5}});
  const OwnedResult welded(source.mesh.weldedCopy(0.6f));
  // Kept: 0, 3, 4. Vertex 5 is within reach of 3 (0.5) and 4 (0.3): the later one wins.
  ASSERT_EQ(welded->vertexCount, 3);
  // Face 0 becomes (0, 0, 0) and is dropped. Face 1 becomes (0, 0, 1) and stays, since weldedCopy
  // removes a face only when all three corners merge. Face 2 becomes (1, 2, 2) and stays too.
  ASSERT_EQ(welded->faceCount, 2);
  EXPECT_EQ(welded->faces[0].v[0], 0u);
  EXPECT_EQ(welded->faces[0].v[1], 0u);
  EXPECT_EQ(welded->faces[0].v[2], 1u);
  EXPECT_EQ(welded->faces[0].group, 1u);
  EXPECT_EQ(welded->faces[1].v[2], 2u);
  EXPECT_EQ(welded->faces[1].group, 2u);
}

TEST(WeldedCopy, DefaultUsesCoplanarTolerance) {
  OwnedMesh source;
  // Vertices 0 and 1 are 0.0005 apart: within the default coplanar tolerance, but outside the
  // 0.0001 used below.
  buildMesh(source.mesh, {{0, 0, 0}, {0.0005f, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 2, 3}, {1, 2, 3}});
  const OwnedResult welded(source.mesh.weldedCopyDefault(Tolerances{}));
  EXPECT_EQ(welded->vertexCount, 3);
  Tolerances tighter;
  tighter.coplanar = 0.0001f;
  const OwnedResult apart(source.mesh.weldedCopyDefault(tighter));
  EXPECT_EQ(apart->vertexCount, 4);
}

TEST(WeldByPositionAndUv, TextureCoordinatesKeepVerticesApart) {
  struct Case {
    float du;
    int32_t vertices;
  };
  // Vertices 0 and 3 share a position, so du alone decides: 0.1 keeps them apart, 0.01 is still
  // close enough to merge.
  const Case kCases[] = {{0.1f, 4}, {0.01f, 3}, {0.0f, 3}};
  for (const Case& c : kCases) {
    OwnedMesh source;
    buildMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2}, {3, 2, 1}});
    source.mesh.vertices[3].uv0.set(c.du, 0.0f);
    source.mesh.copyFlag = 1;
    source.mesh.mirror = 3;
    const OwnedResult welded(source.mesh.weldByPositionAndUv(1.0f, Tolerances{}));
    EXPECT_EQ(welded->vertexCount, c.vertices) << c.du;
    EXPECT_EQ(welded->faceCount, 2);
    // Unlike weldedCopy, this weld does not carry copyFlag over, though mirror is kept.
    EXPECT_EQ(welded->copyFlag, 0);
    EXPECT_EQ(welded->mirror, 3);
  }
}

TEST(WeldByPositionAndUv, SecondCoordinateSetCountsToo) {
  OwnedMesh source;
  buildMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2}, {3, 2, 1}});
  // uv0 and the position match, so only uv1 can keep vertex 3 separate.
  source.mesh.vertices[3].uv1.set(0.0f, 0.1f);
  const OwnedResult welded(source.mesh.weldByPositionAndUv(1.0f, Tolerances{}));
  EXPECT_EQ(welded->vertexCount, 4);
}

TEST(WeldByPosition, DropsFacesWithTwoMergedCornersAndClearsUv) {
  OwnedMesh source;
  // Vertices 3, 4 and 5 map to 1, 3 and 3. Face 2 becomes (1, 3, 3) and is dropped, because here
  // two equal corners are enough.
  buildMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}},
            {{0, 1, 2}, {3, 4, 2}, {3, 4, 5}});
  std::strcpy(source.mesh.name, "NAMED");
  for (int f = 0; f < 3; ++f) {
    source.mesh.faces[f].uv[0].set(0.5f, 0.5f);
    source.mesh.faces[f].texture = static_cast<uint16_t>(f + 10);
  }
  const OwnedResult welded(source.mesh.weldByPosition(1.0f, Tolerances{}));
  ASSERT_EQ(welded->vertexCount, 4);
  ASSERT_EQ(welded->faceCount, 2);
  EXPECT_EQ(welded->faces[1].v[0], 1u);
  EXPECT_EQ(welded->faces[1].v[1], 3u);
  // Texture 11 belongs to source face 1, so face attributes follow the faces that are kept.
  EXPECT_EQ(welded->faces[1].texture, 11);
  for (int f = 0; f < 2; ++f) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(welded->faces[f].uv[k].x, 0.0f);
      EXPECT_EQ(welded->faces[f].uv[k].y, 0.0f);
    }
    // Normals are rebuilt: (P2 - P0) x (P1 - P0) of the square's faces.
    expectVec(welded->faces[f].normal, 0, 0, -1);
  }
  expectVec(welded->vertices[1].normal, 0, 0, -1);
  // The name is not carried over here, while weldedCopy keeps it.
  EXPECT_STREQ(welded->name, "");
  expectPointersInto(*welded.mesh);
}

TEST(WeldByPosition, ScaleWidensThePointTolerance) {
  OwnedMesh source;
  // The gap of 0.001 merges only at scale 1000, and even then the corners one unit apart must stay
  // separate.
  buildMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.001f, 0, 0}}, {{0, 1, 2}, {3, 2, 1}});
  const OwnedResult narrow(source.mesh.weldByPosition(1.0f, Tolerances{}));
  EXPECT_EQ(narrow->vertexCount, 4);
  const OwnedResult wide(source.mesh.weldByPosition(1000.0f, Tolerances{}));
  EXPECT_EQ(wide->vertexCount, 3);
}

TEST(WeldByPosition, MorphKeysFollowTheKeptVertices) {
  OwnedMesh source;
  buildMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {3, 4, 2}});
  source.mesh.morphKeyCount = 2;
  for (int k = 0; k < 2; ++k) {
    source.mesh.morphKeys[k] = new MorphKeyVertex[5];
    for (int i = 0; i < 5; ++i) {
      source.mesh.morphKeys[k][i].position = source.mesh.vertices[i].position;
      // Key 1 lies in the y = 0 plane instead of z = 0.
      if (k == 1)
        source.mesh.morphKeys[k][i].position.set(source.mesh.vertices[i].position.x, 0.0f,
                                                 source.mesh.vertices[i].position.y);
      // Deliberately wrong normals: the results below can only be right if the weld recomputes
      // them for each key.
      source.mesh.morphKeys[k][i].normal.set(9, 9, 9);
    }
  }
  // Five characters and the terminator fill the 6 bytes exactly.
  source.mesh.objectText = static_cast<char*>(std::calloc(6, 1));
  std::strcpy(source.mesh.objectText, "INIT ");
  const OwnedResult welded(source.mesh.weldByPosition(1.0f, Tolerances{}));
  ASSERT_EQ(welded->vertexCount, 4);
  ASSERT_EQ(welded->morphKeyCount, 2);
  // Welded vertex 3 comes from source vertex 4 at (1, 1, 0), which key 1 stores as (1, 0, 1).
  expectVec(welded->morphKeys[1][3].position, 1, 0, 1);
  expectVec(welded->morphKeys[0][1].normal, 0, 0, -1);
  // In key 1, face 0 gives (0, 0, 1) x (1, 0, 0) = (0, 1, 0), the same corner order as in key 0
  // but in the other plane.
  expectVec(welded->morphKeys[1][1].normal, 0, 1, 0);
  // The vertices end at key 0 with its normals.
  expectVec(welded->vertices[3].position, 1, 1, 0);
  expectVec(welded->vertices[3].normal, 0, 0, -1);
  ASSERT_NE(welded->objectText, nullptr);
  // The text must be a separate buffer, not a pointer shared with the source.
  EXPECT_NE(welded->objectText, source.mesh.objectText);
  EXPECT_STREQ(welded->objectText, "INIT ");
}

TEST(Welds, EmptySourceGivesEmptyResult) {
  OwnedMesh source;
  std::strcpy(source.mesh.name, "EMPTY");
  source.mesh.worldIndex = 12;
  const OwnedResult a(source.mesh.weldedCopy(0.1f));
  const OwnedResult b(source.mesh.weldByPosition(1.0f, Tolerances{}));
  // An empty source still yields a mesh that can be read, with the carried settings in place.
  // Counts are not negative, so a sum of 0 means that each is 0.
  EXPECT_EQ(a->vertexCount + a->faceCount + b->vertexCount + b->faceCount, 0);
  EXPECT_STREQ(a->name, "EMPTY");
  EXPECT_EQ(a->worldIndex, 12);
  EXPECT_EQ(b->worldIndex, 12);
}

// Near the float limits the weld still follows the computed distance: two
// coincident huge positions merge, opposite ones (an infinite difference) do
// not, and a gap of 1e-25 whose square underflows to 0 is below 1e-30.
TEST(WeldedCopy, ExtremeCoordinatesFollowTheComputedDistance) {
  OwnedMesh source;
  buildMesh(source.mesh, {{3e38f, 0, 0}, {3e38f, 0, 0}, {-3e38f, 0, 0}, {1e-25f, 0, 0}, {0, 0, 0}}, {{0, 2, 3}});
  const OwnedResult welded(source.mesh.weldedCopy(1e-30f));
  EXPECT_EQ(welded->vertexCount, 3);
  // Vertices 0 and 1 share place 0, the opposite one takes 1, and the last two share 2.
  const int32_t expected[5] = {0, 0, 1, 2, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(source.mesh.vertices[i].newIndex, expected[i]) << i;
}

// A vertex with a coordinate that is not a number is within no distance of
// anything: it keeps its own place and the others weld as without it.
TEST(Welds, NonNumberVertexMergesWithNothing) {
  struct Case {
    const char* name;
    MeshObject* (*weld)(MeshObject&);
  };
  const Case kCases[] = {
      {"weldedCopy", [](MeshObject& m) { return m.weldedCopy(0.001f); }},
      {"weldByPosition", [](MeshObject& m) { return m.weldByPosition(1.0f, Tolerances{}); }},
      {"weldByPositionAndUv", [](MeshObject& m) { return m.weldByPositionAndUv(1.0f, Tolerances{}); }},
  };
  // Comparisons with this value are false, so a test of the form "distance below tolerance"
  // rejects the merge. Turning it round to "not above tolerance" would accept it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OwnedMesh source;
    buildMesh(source.mesh, {{0, 0, 0}, {nan, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}}, {{0, 2, 3}, {2, 4, 3}});
    const OwnedResult welded(c.weld(source.mesh));
    // Vertex 1 is used by no face and is still kept.
    EXPECT_EQ(welded->vertexCount, 5);
    EXPECT_EQ(welded->faceCount, 2);
    EXPECT_EQ(source.mesh.vertices[1].flag, 1);
    EXPECT_EQ(source.mesh.vertices[1].newIndex, 1);
  }
}

}  // namespace
}  // namespace kro
