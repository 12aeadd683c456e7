#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// A strip of quads along x in the plane z = 0, two triangles per quad with
// consistent winding: quad i is (2i, 2i+1) over the vertices 2i..2i+3.
void buildStrip(MeshObject& mesh, int quads) {
  mesh.allocateArrays(2 * quads + 2, 2 * quads);
  for (int i = 0; i <= quads; ++i) {
    for (int k = 0; k < 2; ++k) {
      MeshVertex& v = mesh.vertices[2 * i + k];
      v = MeshVertex{};
      v.position.set(static_cast<float>(i), static_cast<float>(k), 0);
    }
  }
  for (int i = 0; i < quads; ++i) {
    const uint32_t a = 2 * i;
    mesh.faces[2 * i] = MeshFace{};
    mesh.faces[2 * i + 1] = MeshFace{};
    mesh.faces[2 * i].setIndices(a, a + 2, a + 3);
    mesh.faces[2 * i + 1].setIndices(a, a + 3, a + 1);
  }
  mesh.resolveFaceVertexPointers();
}

TEST(MeshAdjacency, FaceAcrossEdgeNeedsTheReversedEdge) {
  OwnedMesh m;
  // Faces 0 and 1 hold the edge (0, 1) in the same direction: no neighbours.
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 1, 3}});
  EXPECT_EQ(m.mesh.faceAcrossEdge01(0), -1);
  EXPECT_EQ(m.mesh.faceAcrossEdge01(1), -1);
  OwnedMesh both;
  buildMesh(both.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}},
            {{0, 1, 2}, {0, 1, 3}, {3, 1, 0}, {2, 1, 0}});
  EXPECT_EQ(both.mesh.faceAcrossEdge01(0), 2);  // the lowest face holding (1, 0)
  EXPECT_EQ(both.mesh.faceAcrossEdge01(1), 2);
  EXPECT_EQ(both.mesh.faceAcrossEdge12(2), 0);  // its (1, 0) meets face 0's (0, 1)
  EXPECT_EQ(both.mesh.faceAcrossEdge20(3), 0);
  EXPECT_EQ(both.mesh.faceAcrossEdge20(0), 3);
}

// The fill as the recursion defines it, for comparison.
void recursiveConnected(MeshObject& mesh, int f, uint32_t mark) {
  if (mesh.faces[f].mark != 0) return;
  while (true) {
    mesh.faces[f].mark = mark;
    const int32_t n0 = mesh.faceAcrossEdge01(f);
    const int32_t n1 = mesh.faceAcrossEdge12(f);
    const int32_t n2 = mesh.faceAcrossEdge20(f);
    if (n0 != -1) recursiveConnected(mesh, n0, mark);
    if (n1 != -1) recursiveConnected(mesh, n1, mark);
    if (n2 == -1 || mesh.faces[n2].mark != 0) return;
    f = n2;
  }
}

TEST(MeshAdjacency, FloodFillConnectedMatchesTheRecursion) {
  OwnedMesh m;
  OwnedMesh reference;
  buildStrip(m.mesh, 5000);
  buildStrip(reference.mesh, 5000);
  // Cut the strip: quad 3000 winds the other way, and a few faces are taken.
  for (MeshObject* mesh : {&m.mesh, &reference.mesh}) {
    std::swap(mesh->faces[6000].v[1], mesh->faces[6000].v[2]);
    std::swap(mesh->faces[6001].v[1], mesh->faces[6001].v[2]);
    mesh->faces[8001].mark = 9;
  }
  m.mesh.floodFillConnected(4000, 4000, 3);
  recursiveConnected(reference.mesh, 4000, 3);
  int marked = 0;
  for (int f = 0; f < m.mesh.faceCount; ++f) {
    ASSERT_EQ(m.mesh.faces[f].mark, reference.mesh.faces[f].mark) << f;
    marked += m.mesh.faces[f].mark == 3;
  }
  EXPECT_EQ(marked, 6000);  // faces 0..5999; the turned quad stops the fill
  EXPECT_EQ(m.mesh.faces[8001].mark, 9u);
}

TEST(MeshAdjacency, FloodFillConnectedFromAMarkedSeedChangesNothing) {
  OwnedMesh m;
  buildStrip(m.mesh, 4);
  m.mesh.faces[2].mark = 1;
  m.mesh.floodFillConnected(2, 2, 5);
  for (int f = 0; f < m.mesh.faceCount; ++f) EXPECT_EQ(m.mesh.faces[f].mark, f == 2 ? 1u : 0u);
}

TEST(MeshAdjacency, FloodFillCoplanarTagStopsAtAFold) {
  OwnedMesh m;
  buildStrip(m.mesh, 4);
  m.mesh.computeNormals(kAllFaces, Tolerances{});
  // Fold the last quad up: its normals no longer face like the seed.
  m.mesh.faces[6].normal.set(1, 0, 0);
  m.mesh.faces[7].normal.set(1, 0, 0);
  m.mesh.faces[3].normal.set(0, 0, 0);  // degenerate faces join any region
  m.mesh.floodFillCoplanarTag(0, 0, 2, Tolerances{});
  for (int f = 0; f < 8; ++f) EXPECT_EQ(m.mesh.faces[f].mark, f < 6 ? 2u : 0u) << f;
}

TEST(MeshAdjacency, FloodFillCoplanarRegionOnALongChain) {
  // 60,000 faces, each naming the next through its first neighbour word: the
  // fill goes as deep as the chain is long.
  const int count = 60000;
  OwnedMesh m;
  m.mesh.allocateArrays(3, count);
  for (int i = 0; i < 3; ++i) m.mesh.vertices[i] = MeshVertex{};
  for (int f = 0; f < count; ++f) {
    MeshFace& face = m.mesh.faces[f];
    face = MeshFace{};
    face.setIndices(0, 1, 2);
    face.normal.set(0, 0, 1);
    face.mark = 4;
    face.neighbour[0] = f + 1 < count ? static_cast<uint32_t>(f + 1) : kNoFace;
    face.neighbour[1] = kNoFace;
    face.neighbour[2] = f > 0 ? static_cast<uint32_t>(f - 1) : kNoFace;
  }
  m.mesh.faces[50000].mark = 5;  // another region stops the fill
  m.mesh.faces[40000].normal.set(0, 0, -1);
  m.mesh.faces[39999].neighbour[1] = 40001;  // the way around the turned face
  m.mesh.floodFillCoplanarRegion(0, 0, 70000, 4, Tolerances{});
  for (int f = 0; f < count; ++f) {
    const uint32_t expected = (f < 50000 && f != 40000) ? 70000u : 0u;
    ASSERT_EQ(m.mesh.faces[f].group, expected) << f;
  }
}

TEST(MeshAdjacency, MarkCoplanarRegionCoversSeparateFaces) {
  OwnedMesh m;
  buildMesh(m.mesh,
            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {0, 0, 1}, {1, 0, 1},
             {0, 1, 1}, {9, 9, 0}, {9, 9, 0}, {9, 9, 0}},
            {{0, 2, 1}, {3, 5, 4}, {6, 8, 7}, {9, 10, 11}});
  m.mesh.computeNormals(kAllFaces, Tolerances{});
  m.mesh.markCoplanarRegion(0, 6, Tolerances{});
  EXPECT_EQ(m.mesh.faces[0].mark, 6u);
  EXPECT_EQ(m.mesh.faces[1].mark, 6u);  // shares no edge, same plane
  EXPECT_EQ(m.mesh.faces[2].mark, 0u);  // parallel plane one unit away
  EXPECT_EQ(m.mesh.faces[3].mark, 6u);  // degenerate, its corner on the plane
  m.mesh.markPlaneGroup(0, 3, Tolerances{});
  EXPECT_EQ(m.mesh.faces[1].group, 3u);
  EXPECT_EQ(m.mesh.faces[2].group, 0u);
  EXPECT_EQ(m.mesh.faces[3].group, 0u);  // no special case for degenerate normals
  EXPECT_EQ(m.mesh.faces[0].group, 3u);
}

// The lists as the quadratic definition gives them.
std::vector<std::vector<int32_t>> quadraticLists(const MeshObject& mesh, float tolerance) {
  std::vector<std::vector<int32_t>> lists(static_cast<size_t>(mesh.vertexCount));
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3& p = mesh.vertices[i].position;
    for (int32_t j = 0; j < mesh.vertexCount; ++j) {
      const Vec3& q = mesh.vertices[j].position;
      if (p.minus(q.x, q.y, q.z).length() < tolerance && lists[i].size() < 31) {
        lists[i].push_back(j);
      }
    }
  }
  return lists;
}

TEST(VertexAdjacency, EqualsTheQuadraticDefinition) {
  const int count = 5000;
  OwnedMesh m;
  m.mesh.allocateArrays(count, 0);
  // Scattered positions, then coincident groups of 1, 2, 31 and 40 vertices
  // spread over the index range; group members lie within 0.0004 of each other.
  uint32_t state = 12345;
  const auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  for (int i = 0; i < count; ++i) {
    m.mesh.vertices[i] = MeshVertex{};
    m.mesh.vertices[i].position.set(next() * 100.0f, next() * 100.0f, next() * 100.0f);
  }
  const int groups[] = {1, 2, 31, 40};
  int group = 0;
  for (const int size : groups) {
    const Vec3 centre(200.0f + 10.0f * group, 0.5f, -3.0f);
    for (int k = 0; k < size; ++k) {
      const int index = (k * 97 + group * 13) % count;
      m.mesh.vertices[index].position = centre.plus(next() * 0.0004f, next() * 0.0004f, 0.0f);
    }
    ++group;
  }
  // A pair just inside and a pair just outside the tolerance, across a cell border.
  m.mesh.vertices[4998].position.set(500.0f, 0.0f, 0.0f);
  m.mesh.vertices[4999].position.set(500.0009f, 0.0f, 0.0f);
  m.mesh.vertices[4996].position.set(600.0f, 0.0f, 0.0f);
  m.mesh.vertices[4997].position.set(600.0011f, 0.0f, 0.0f);
  // Positions that are not numbers or not finite meet nothing, not even
  // themselves; a far pair widens the cells of its axis.
  m.mesh.vertices[10].position.set(NAN, 0.0f, 0.0f);
  m.mesh.vertices[11].position.set(0.0f, INFINITY, 0.0f);
  m.mesh.vertices[12].position.set(0.0f, INFINITY, 0.0f);
  m.mesh.vertices[20].position.set(1e30f, 1.0f, 2.0f);
  m.mesh.vertices[21].position.set(1e30f, 1.0f, 2.0f);

  m.mesh.buildVertexAdjacency(Tolerances{});
  const auto expected = quadraticLists(m.mesh, Tolerances{}.coplanar);
  size_t longest = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t* list = m.mesh.vertexAdjacency + i * kAdjacencyStride;
    std::vector<int32_t> got;
    while (*list != -1) got.push_back(*list++);
    ASSERT_EQ(got, expected[i]) << i;
    longest = std::max(longest, got.size());
  }
  EXPECT_EQ(longest, 31u);  // the group of 40 keeps its 31 lowest indices
  EXPECT_EQ(m.mesh.vertexAdjacency[4998 * kAdjacencyStride + 1], 4999);
  EXPECT_EQ(m.mesh.vertexAdjacency[4996 * kAdjacencyStride + 1], -1);
  EXPECT_EQ(m.mesh.vertexAdjacency[11 * kAdjacencyStride], -1);
  EXPECT_EQ(m.mesh.vertexAdjacency[20 * kAdjacencyStride + 1], 21);
  m.mesh.buildVertexAdjacency(Tolerances{});  // a second build replaces the first block
  m.mesh.freeVertexAdjacency();
  EXPECT_EQ(m.mesh.vertexAdjacency, nullptr);
}

TEST(VertexAdjacency, FlatAndTinyMeshes) {
  // Axes without extent, a single vertex, and every vertex in one place.
  struct Case {
    std::vector<Vec3> positions;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {0.0005f, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {{{3, 3, 3}}},
      {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0.0009f}, {0, 0.0009f, 0}}},
  };
  for (const Case& c : cases) {
    OwnedMesh m;
    m.mesh.allocateArrays(static_cast<int32_t>(c.positions.size()), 0);
    for (size_t i = 0; i < c.positions.size(); ++i) {
      m.mesh.vertices[i] = MeshVertex{};
      m.mesh.vertices[i].position = c.positions[i];
    }
    m.mesh.buildVertexAdjacency(Tolerances{});
    const auto expected = quadraticLists(m.mesh, Tolerances{}.coplanar);
    for (int32_t i = 0; i < m.mesh.vertexCount; ++i) {
      std::vector<int32_t> got;
      for (const int32_t* j = m.mesh.vertexAdjacency + i * kAdjacencyStride; *j != -1; ++j) got.push_back(*j);
      EXPECT_EQ(got, expected[i]) << i;
    }
  }
}

}  // namespace
}  // namespace kro
