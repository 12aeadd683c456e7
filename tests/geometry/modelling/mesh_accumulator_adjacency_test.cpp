// Adjacency, faces across an edge and the coplanar fill of the accumulator,
// checked against the quadratic scans they replace.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/tolerances.h"
#include "tests/geometry/modelling/accumulator_fixtures.h"

namespace kro {
namespace {

// Gathers faces with the given corners and no vertices: adjacency reads indices only.
void gatherFaces(MeshAccumulator& acc, const std::vector<std::vector<uint32_t>>& corners) {
  OwnedMesh mesh;
  mesh.mesh.allocateArrays(0, static_cast<int32_t>(corners.size()));
  for (size_t f = 0; f < corners.size(); ++f) {
    mesh.mesh.faces[f] = MeshFace{};
    mesh.mesh.faces[f].setIndices(corners[f][0], corners[f][1], corners[f][2]);
  }
  ASSERT_EQ(acc.vertexCount, 0);
  ASSERT_TRUE(acc.appendMesh(mesh.mesh));
}

// --- the quadratic definitions, written out plainly ---

// Corner m of g runs from `from` to `to`; the last such m of the first such g.
int32_t referenceFaceWithEdge(const MeshFace* faces, int32_t count, int32_t f, uint32_t from, uint32_t to,
                              int* corner) {
  for (int32_t g = 0; g < count; ++g) {
    if (g == f) continue;
    int found = -1;
    for (int m = 0; m < 3; ++m) {
      if (faces[g].v[m] == from && faces[g].v[(m + 1) % 3] == to) found = m;
    }
    if (found >= 0) {
      *corner = found;
      return g;
    }
  }
  return -1;
}

void referenceAdjacency(std::vector<MeshFace>& faces) {
  const int32_t count = static_cast<int32_t>(faces.size());
  for (MeshFace& face : faces) {
    for (uint32_t& n : face.neighbour) n = 0xFFFFFFFE;
  }
  for (int32_t f = 0; f < count; ++f) {
    for (int k = 0; k < 3; ++k) {
      if (faces[f].neighbour[k] != 0xFFFFFFFE) continue;
      int m = 0;
      const int32_t g =
          referenceFaceWithEdge(faces.data(), count, f, faces[f].v[(k + 1) % 3], faces[f].v[k], &m);
      if (g < 0) {
        faces[f].neighbour[k] = 0xFFFFFFFF;
      } else {
        faces[f].neighbour[k] = static_cast<uint32_t>(g);
        faces[g].neighbour[m] = static_cast<uint32_t>(f);
      }
    }
  }
}

TEST(MeshAccumulatorAdjacency, SharedEdgesAcrossTwoTriangles) {
  constexpr uint32_t n = kNoFace;
  struct Case {
    const char* name;
    std::vector<std::vector<uint32_t>> corners;
    std::vector<std::vector<uint32_t>> neighbours;
  };
  const Case cases[] = {
      {"consistent winding", {{0, 1, 2}, {2, 1, 3}}, {{n, 1, n}, {0, n, n}}},
      {"opposite winding", {{0, 1, 2}, {1, 2, 3}}, {{n, n, n}, {n, n, n}}},
      // The third face takes edge 0-1 over: the first face's slot now names it.
      {"overwritten slot", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}, {{2, n, n}, {0, n, n}, {0, n, n}}},
      // Face 1 holds 5-5 three times: the last corner, 2, gets face 0.
      {"last corner wins", {{5, 5, 6}, {5, 5, 5}}, {{1, n, n}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedAccumulator owned(0, 8);
    gatherFaces(owned.acc, c.corners);
    owned.acc.buildFaceAdjacency();
    for (size_t f = 0; f < c.corners.size(); ++f) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(owned.acc.faces[f].neighbour[k], c.neighbours[f][k]) << f << " " << k;
    }
  }
}

TEST(MeshAccumulatorAdjacency, FacesAcrossTheThreeEdges) {
  OwnedAccumulator owned(0, 8);
  gatherFaces(owned.acc, {{0, 1, 2}, {1, 0, 3}, {2, 1, 4}, {0, 2, 5}, {1, 0, 6}});
  EXPECT_EQ(owned.acc.faceAcrossEdge01(0), 1);
  EXPECT_EQ(owned.acc.faceAcrossEdge12(0), 2);
  EXPECT_EQ(owned.acc.faceAcrossEdge20(0), 3);
  EXPECT_EQ(owned.acc.faceAcrossEdge01(4), 0);
  EXPECT_EQ(owned.acc.faceAcrossEdge12(4), -1);
  EXPECT_EQ(owned.acc.faceAcrossEdge01(9), -1);
}

// The index built by the first lookup must not hide faces appended after it,
// nor keep the faces of a gathering that reset dropped.
TEST(MeshAccumulatorAdjacency, LookupsSeeFacesAppendedAfterThem) {
  OwnedAccumulator owned(0, 8);
  gatherFaces(owned.acc, {{0, 1, 2}});
  EXPECT_EQ(owned.acc.faceAcrossEdge01(0), -1);
  gatherFaces(owned.acc, {{1, 0, 3}});
  EXPECT_EQ(owned.acc.faceAcrossEdge01(0), 1);
  owned.acc.reset();
  gatherFaces(owned.acc, {{0, 1, 2}, {7, 8, 9}});
  EXPECT_EQ(owned.acc.faceAcrossEdge01(0), -1);
}

// Two coplanar squares side by side and a face folded up from the second:
// the fill crosses the shared edge, stops at the fold and at marked faces.
TEST(MeshAccumulatorAdjacency, CoplanarFillStopsAtFoldsAndMarks) {
  OwnedAccumulator owned(16, 8);
  OwnedMesh mesh;
  buildMesh(mesh.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}, {2, 1, 0}},
            {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}, {4, 1, 6}});
  mesh.mesh.computeNormals(kAllFaces, Tolerances{});
  ASSERT_TRUE(owned.acc.appendMesh(mesh.mesh));
  owned.acc.buildFaceAdjacency();
  ASSERT_EQ(owned.acc.faces[2].neighbour[0], 4u);
  struct Case {
    const char* name;
    uint32_t premarked;  // face marked 9 before the fill, 99 for none
    int start;
    uint32_t marks[5];
  };
  const Case cases[] = {
      {"whole plane", 99, 0, {1, 1, 1, 1, 0}},
      {"marked start", 0, 0, {9, 0, 0, 0, 0}},
      {"wall", 3, 2, {0, 0, 1, 9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int f = 0; f < 5; ++f) owned.acc.faces[f].mark = f == static_cast<int>(c.premarked) ? 9 : 0;
    owned.acc.floodFillCoplanar(c.start, 0, 1, Tolerances{});
    for (int f = 0; f < 5; ++f) EXPECT_EQ(owned.acc.faces[f].mark, c.marks[f]) << f;
  }
}

// 35,000 quads: neighbour words hold face indices past 65,535 exactly.
TEST(MeshAccumulatorAdjacency, A70000FaceGatheringHasExactAdjacency) {
  OwnedMesh grid;
  buildFlatGrid(grid.mesh, 175, 200, 1.0f);
  OwnedAccumulator owned(grid.mesh.vertexCount, grid.mesh.faceCount);
  ASSERT_TRUE(owned.acc.appendMesh(grid.mesh));
  ASSERT_EQ(owned.acc.faceCount, 70000);
  owned.acc.buildFaceAdjacency();
  // Every directed edge of the grid is held once, so the face across an edge is
  // the holder of its reverse.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> holder;
  for (int32_t f = 0; f < owned.acc.faceCount; ++f) {
    const uint32_t* v = owned.acc.faces[f].v;
    for (int k = 0; k < 3; ++k) holder[{v[k], v[(k + 1) % 3]}] = static_cast<uint32_t>(f);
  }
  int wrong = 0;
  uint32_t highest = 0;
  for (int32_t f = 0; f < owned.acc.faceCount; ++f) {
    const MeshFace& face = owned.acc.faces[f];
    for (int k = 0; k < 3; ++k) {
      const auto across = holder.find({face.v[(k + 1) % 3], face.v[k]});
      const uint32_t want = across == holder.end() ? kNoFace : across->second;
      if (face.neighbour[k] != want) ++wrong;
      if (want != kNoFace && want > highest) highest = want;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(highest, 65535u);
}

// Random faces over a few vertex indices: shared, repeated and reversed edges,
// faces with repeated corners, indices far apart with equal low bits and the
// largest ones. Adjacency and the three lookups equal the scans, also between
// appends.
TEST(MeshAccumulatorAdjacency, EqualsTheQuadraticScansOnRandomFaces) {
  std::mt19937 random(18);
  const uint32_t labels[] = {0, 1, 2, 4096, 0x80000000u, 1024, 0xFFFFFFFEu, 0xFFFFFFFFu};
  const auto pick = [&](uint32_t span) { return labels[random() % span]; };
  for (int round = 0; round < 200; ++round) {
    const uint32_t span = 3 + static_cast<uint32_t>(round % 6);
    OwnedAccumulator owned(0, 64);
    std::vector<MeshFace> reference;
    for (int batch = 0; batch < 3; ++batch) {
      std::vector<std::vector<uint32_t>> corners(1 + random() % 12);
      for (auto& c : corners) c = {pick(span), pick(span), pick(span)};
      gatherFaces(owned.acc, corners);
      for (const auto& c : corners) {
        MeshFace face{};
        face.setIndices(c[0], c[1], c[2]);
        reference.push_back(face);
      }
      const int32_t count = static_cast<int32_t>(reference.size());
      for (int32_t f = 0; f < count; ++f) {
        const uint32_t* v = reference[f].v;
        int m = 0;
        EXPECT_EQ(owned.acc.faceAcrossEdge01(f), referenceFaceWithEdge(reference.data(), count, f, v[1], v[0], &m));
        EXPECT_EQ(owned.acc.faceAcrossEdge12(f), referenceFaceWithEdge(reference.data(), count, f, v[2], v[1], &m));
        EXPECT_EQ(owned.acc.faceAcrossEdge20(f), referenceFaceWithEdge(reference.data(), count, f, v[0], v[2], &m));
      }
    }
    owned.acc.buildFaceAdjacency();
    referenceAdjacency(reference);
    for (size_t f = 0; f < reference.size(); ++f) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(owned.acc.faces[f].neighbour[k], reference[f].neighbour[k]) << round;
    }
  }
}

}  // namespace
}  // namespace kro
