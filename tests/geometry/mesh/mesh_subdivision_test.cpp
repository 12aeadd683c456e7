/*
 * Checks the ways of splitting triangles into four at their edge midpoints: all faces, those with
 * a given mark, or those with an edge over a length, the last also with a limit on the face count.
 * The expected indices rest on one layout: source vertices come first, then one midpoint per
 * distinct edge in the order the edges are met, and the children of a split face take its place in
 * the face order. The variants differ in which fields they carry over and in whether they write to
 * the source, so the fixtures fill those fields with distinct nonzero values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/geometry.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// Order counts: the same triangle starting from another corner fails.
void expectCorners(const MeshFace& face, uint32_t a, uint32_t b, uint32_t c) {
  EXPECT_EQ(face.v[0], a);
  EXPECT_EQ(face.v[1], b);
  EXPECT_EQ(face.v[2], c);
}

// One triangle with distinct per-vertex and per-corner values.
void buildSubdivisionTriangle(MeshObject& mesh) {
  // The edges have lengths 4, sqrt(20) and 2, which the length tests below rely on.
  buildMesh(mesh, {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
  for (int i = 0; i < 3; ++i) {
    MeshVertex& v = mesh.vertices[i];
    v.uv0.set(static_cast<float>(i), 0.0f);
    v.uv1.set(0.0f, static_cast<float>(i));
    v.setColor(0.2f * static_cast<float>(i), 1, 0, 1);
    v.weights[0] = 0.25f;
    // Flags 10, 11 and 12 show which end of an edge a midpoint took its flag from.
    v.flag = static_cast<uint16_t>(10 + i);
  }
  mesh.vertices[0].normal.set(0, 0, 1);
  mesh.vertices[1].normal.set(0, 0, -1);
  mesh.vertices[2].normal.set(0, 1, 0);
  MeshFace& f = mesh.faces[0];
  f.uv[0].set(0, 0);
  f.uv[1].set(1, 0);
  f.uv[2].set(0, 1);
  f.normal.set(0, 0, -1);
  // Nonzero mark and group, so that a result which clears them can be told from one that copies
  // them.
  f.mark = 6;
  f.group = 3;
  f.texture = 8;
  f.uvMap0 = 40;
  f.uvMap1 = 41;
  f.neighbour[1] = 17;
  std::strcpy(mesh.name, "TRI");
  mesh.worldIndex = 4;
  mesh.mirror = 1;
}

TEST(Subdivide, OneTriangleBecomesFour) {
  OwnedMesh source;
  buildSubdivisionTriangle(source.mesh);
  const OwnedResult fine(source.mesh.subdivide());
  ASSERT_EQ(fine->vertexCount, 6);
  ASSERT_EQ(fine->faceCount, 4);
  // Midpoints follow the edges 0-1, 1-2 and 2-0, so they become vertices 3, 4 and 5.
  expectVec(fine->vertices[3].position, 2, 0, 0);
  expectVec(fine->vertices[4].position, 2, 1, 0);
  expectVec(fine->vertices[5].position, 0, 1, 0);
  // Opposite normals average to zero; the midpoint normal is not normalised.
  expectVec(fine->vertices[3].normal, 0, 0, 0);
  expectVec(fine->vertices[5].normal, 0, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(fine->vertices[4].uv0.x, 1.5f);
  EXPECT_FLOAT_EQ(fine->vertices[4].uv1.y, 1.5f);
  // Vertices 1 and 2 have 0.2 and 0.4 in this channel, which average to 0.3.
  EXPECT_FLOAT_EQ(fine->vertices[4].colour[0], 0.3f);
  // Source vertices are whole copies.
  EXPECT_FLOAT_EQ(fine->vertices[1].weights[0], 0.25f);

  expectCorners(fine->faces[0], 0, 3, 5);
  expectCorners(fine->faces[1], 5, 3, 4);
  expectCorners(fine->faces[2], 1, 4, 3);
  expectCorners(fine->faces[3], 2, 5, 4);
  // Its corners are vertices 5, 3 and 4, so its coordinates are the midpoints of corners 2-0, 0-1
  // and 1-2, in that order.
  const MeshFace& middle = fine->faces[1];
  EXPECT_FLOAT_EQ(middle.uv[0].y, 0.5f);  // tca
  EXPECT_FLOAT_EQ(middle.uv[1].x, 0.5f);  // tab
  EXPECT_FLOAT_EQ(middle.uv[2].x, 0.5f);  // tbc
  EXPECT_FLOAT_EQ(middle.uv[2].y, 0.5f);
  for (int f = 0; f < 4; ++f) {
    const MeshFace& face = fine->faces[f];
    expectVec(face.normal, 0, 0, -1);
    EXPECT_EQ(face.mark, 0u);
    EXPECT_EQ(face.group, 0u);
    EXPECT_EQ(face.texture, 8);
    EXPECT_EQ(face.uvMap1, 41);
    EXPECT_EQ(face.neighbour[1], 17u);
  }
  EXPECT_STREQ(fine->name, "TRI");
  EXPECT_EQ(fine->worldIndex, 4);
  EXPECT_EQ(fine->mirror, 1);
  EXPECT_EQ(fine->morphKeyCount, 0);
  expectPointersInto(*fine.mesh);
  // The source is unchanged.
  EXPECT_EQ(source.mesh.faces[0].group, 3u);
}

TEST(Subdivide, SharedEdgeGetsOneMidpoint) {
  OwnedMesh source;
  buildMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
  const OwnedResult fine(source.mesh.subdivide());
  // Four source vertices and five distinct edges; counting the shared edge twice would give 10.
  EXPECT_EQ(fine->vertexCount, 9);
  EXPECT_EQ(fine->faceCount, 8);
  // Edge 1-2 is record 1 of the table: both faces use vertex 5.
  expectVec(fine->vertices[5].position, 0.5f, 0.5f, 0);
  // First child of the second face. Its own edge 1-3 is the fourth record and gives vertex 7,
  // while the shared edge gives vertex 5.
  expectCorners(fine->faces[4], 1, 7, 5);
}

TEST(SubdivideMarked, SplitsOnlyMarkedFacesWithListedFields) {
  OwnedMesh source;
  buildMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
  for (int f = 0; f < 2; ++f) {
    source.mesh.faces[f].mark = static_cast<uint32_t>(f + 1);
    source.mesh.faces[f].uvMap0 = 5;
    source.mesh.faces[f].uvMap1 = 6;
    source.mesh.faces[f].neighbour[0] = 1;
  }
  source.mesh.vertices[3].weights[2] = 1.0f;
  const OwnedResult fine(source.mesh.subdivideMarked(2));
  // Only the three edges of the marked face get midpoints. Face 0 keeps its straight edge 1-2 even
  // though vertex 6 now lies in the middle of it.
  ASSERT_EQ(fine->vertexCount, 7);
  ASSERT_EQ(fine->faceCount, 5);
  expectCorners(fine->faces[0], 0, 1, 2);
  expectCorners(fine->faces[1], 1, 4, 6);
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(fine->faces[f].uvMap0, 5);
    // Unlike the full subdivision, this one leaves uvMap1, the neighbours and the vertex weights
    // at zero.
    EXPECT_EQ(fine->faces[f].uvMap1, 0);
    EXPECT_EQ(fine->faces[f].neighbour[0], 0u);
    EXPECT_EQ(fine->faces[f].mark, 0u);
  }
  EXPECT_EQ(fine->vertices[3].weights[2], 0.0f);
  expectPointersInto(*fine.mesh);
}

TEST(SubdivideMarked, UnusedMarkSplitsNothing) {
  OwnedMesh source;
  buildSubdivisionTriangle(source.mesh);
  // Even with nothing split, the result has its marks cleared.
  const OwnedResult same(source.mesh.subdivideMarked(99));
  EXPECT_EQ(same->vertexCount, 3);
  EXPECT_EQ(same->faceCount, 1);
  EXPECT_EQ(same->faces[0].mark, 0u);
  EXPECT_EQ(same->faces[0].texture, 8);
}

TEST(SubdivideLongEdges, SplitsOnlyStrictlyLongerEdgesAndTagsSource) {
  struct Case {
    float maxLength;
    int32_t faces;
    uint32_t sourceGroup;
  };
  // Edges of the triangle: 4, sqrt(20) and 2.
  const Case kCases[] = {{5.0f, 1, 0}, {4.4722f, 1, 0}, {4.4721f, 4, 2}, {4.0f, 4, 2}, {1.0f, 4, 2}};
  // sqrt(20) is about 4.47214, so 4.4722 keeps the face and 4.4721 splits it. One edge over the
  // limit is enough to cut all three. The source group, built as 3, becomes 2 for a split face and
  // 0 for one left whole.
  for (const Case& c : kCases) {
    OwnedMesh source;
    buildSubdivisionTriangle(source.mesh);
    const OwnedResult fine(source.mesh.subdivideLongEdges(c.maxLength));
    EXPECT_EQ(fine->faceCount, c.faces) << c.maxLength;
    EXPECT_EQ(source.mesh.faces[0].group, c.sourceGroup) << c.maxLength;
    EXPECT_EQ(fine->faces[0].group, 0u);
    EXPECT_EQ(fine->faces[0].uvMap1, 41);
  }
}

TEST(SubdivideLongEdges, EdgeOfExactlyMaxLengthStays) {
  OwnedMesh source;
  buildMesh(source.mesh, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
  const OwnedResult fine(source.mesh.subdivideLongEdges(2.0f));
  // The hypotenuse is longer than 2, so the face splits; the legs alone would not.
  EXPECT_EQ(fine->faceCount, 4);
  // The base is exactly 2 and the other edges are about 1.41, so no edge is strictly longer than
  // the limit.
  OwnedMesh flat;
  buildMesh(flat.mesh, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
  const OwnedResult kept(flat.mesh.subdivideLongEdges(2.0f));
  EXPECT_EQ(kept->faceCount, 1);
}

TEST(SubdivideLongEdges, MidpointsTakeTheFlagOfTheEdgesFirstVertex) {
  OwnedMesh source;
  buildSubdivisionTriangle(source.mesh);
  const OwnedResult fine(source.mesh.subdivideLongEdges(0.5f));
  EXPECT_EQ(fine->vertices[2].flag, 12);
  EXPECT_EQ(fine->vertices[3].flag, 10);  // edge 0-1
  EXPECT_EQ(fine->vertices[4].flag, 11);  // edge 1-2
  EXPECT_EQ(fine->vertices[5].flag, 12);  // edge 2-0
  // Only the listed vertex fields are copied.
  EXPECT_EQ(fine->vertices[1].weights[0], 0.0f);
}

TEST(SubdivideLongEdges, ThreePassesCutTwentyIntoEighths) {
  MeshObject* mesh = new MeshObject;
  // The base is halved from 20 to 10, 5 and 2.5 and is still over 4 before each pass, so all faces
  // split three times. That leaves nine base points, 2.5 apart.
  buildMesh(*mesh, {{0, 0, 0}, {20, 0, 0}, {10, 1, 0}}, {{0, 1, 2}});
  for (int pass = 0; pass < 3; ++pass) {
    MeshObject* const finer = mesh->subdivideLongEdges(4.0f);
    // The finer mesh is complete by now, so the coarser one can be freed before the pointer moves
    // on.
    mesh->freeMeshData();
    delete mesh;
    mesh = finer;
  }
  std::vector<float> base;
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    // Exact comparison works because the midpoint of two zeros is zero, and all other vertices lie
    // above the base.
    if (mesh->vertices[i].position.y == 0.0f) base.push_back(mesh->vertices[i].position.x);
  }
  std::sort(base.begin(), base.end());
  ASSERT_EQ(base.size(), 9u);
  for (size_t k = 0; k < base.size(); ++k) EXPECT_FLOAT_EQ(base[k], 2.5f * static_cast<float>(k));
  mesh->freeMeshData();
  delete mesh;
}

TEST(SubdivideLongEdgesLimited, TooManyFacesGivesAPlainCopy) {
  struct Case {
    int32_t faces;
    int32_t resultFaces;
    uint32_t sourceGroup;
  };
  // The limit itself still splits and tags the source with 2. One face more gives a copy with the
  // source group left at 5, though the copy's own marks and groups are cleared.
  const Case kCases[] = {{2049, 2049, 5}, {2048, 4 * 2048, 2}};
  for (const Case& c : kCases) {
    OwnedMesh source;
    source.mesh.allocateArrays(3, c.faces);
    for (int i = 0; i < 3; ++i) source.mesh.vertices[i] = MeshVertex{};
    source.mesh.vertices[1].position.set(3, 0, 0);
    source.mesh.vertices[2].position.set(0, 3, 0);
    for (int32_t f = 0; f < c.faces; ++f) {
      source.mesh.faces[f] = MeshFace{};
      source.mesh.faces[f].setIndices(0, 1, 2);
      source.mesh.faces[f].mark = 7;
      source.mesh.faces[f].group = 5;
    }
    source.mesh.resolveFaceVertexPointers();
    std::strcpy(source.mesh.name, "MANY");
    const OwnedResult result(source.mesh.subdivideLongEdgesLimited(2.0f, 2048));
    ASSERT_EQ(result->faceCount, c.resultFaces) << c.faces;
    EXPECT_EQ(result->faces[c.resultFaces - 1].mark, 0u);
    EXPECT_EQ(result->faces[c.resultFaces - 1].group, 0u);
    EXPECT_EQ(source.mesh.faces[0].group, c.sourceGroup);
    EXPECT_STREQ(result->name, "MANY");
    expectPointersInto(*result.mesh);
  }
}

}  // namespace
}  // namespace kro
