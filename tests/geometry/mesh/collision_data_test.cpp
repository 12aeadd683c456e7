#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

struct Reference {
  std::vector<CollisionEdge> edges;
  std::vector<uint32_t> flags;  // three per face
};

// The collision data as it is defined: every vertex against every earlier one
// for the weld map, every edge against the whole list for the edge tests.
Reference collisionReference(const MeshObject& mesh, float pointTolerance) {
  std::vector<int32_t> rep(static_cast<size_t>(mesh.vertexCount));
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    rep[i] = i;
    for (int32_t j = 0; j < i; ++j) {
      const Vec3& p = mesh.vertices[i].position;
      const Vec3& q = mesh.vertices[j].position;
      if (rep[j] == j && p.minus(q.x, q.y, q.z).length() < pointTolerance) rep[i] = j;
    }
  }
  const auto has = [](const std::vector<CollisionEdge>& edges, int32_t a, int32_t b) {
    for (const CollisionEdge& e : edges) {
      if (e.from == a && e.to == b) return true;
    }
    return false;
  };
  Reference out;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      const int32_t a = rep[mesh.faces[f].v[k]];
      const int32_t b = rep[mesh.faces[f].v[(k + 1) % 3]];
      if (!has(out.edges, b, a)) out.edges.push_back(CollisionEdge{a, b, 0});
    }
  }
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      const int32_t a = rep[mesh.faces[f].v[k]];
      const int32_t b = rep[mesh.faces[f].v[(k + 1) % 3]];
      out.flags.push_back(has(out.edges, a, b) ? 1 : 0);
    }
  }
  return out;
}

void expectMatchesReference(MeshObject& mesh, const Tolerances& t) {
  const Reference expected = collisionReference(mesh, t.point);
  mesh.buildCollisionData(t);
  ASSERT_NE(mesh.collision, nullptr);
  EXPECT_EQ(mesh.collision->capacity, 3 * mesh.faceCount);
  ASSERT_EQ(mesh.collision->edgeCount, static_cast<int32_t>(expected.edges.size()));
  for (size_t e = 0; e < expected.edges.size(); ++e) {
    EXPECT_EQ(mesh.collision->edges[e].from, expected.edges[e].from) << "edge " << e;
    EXPECT_EQ(mesh.collision->edges[e].to, expected.edges[e].to) << "edge " << e;
    EXPECT_EQ(mesh.collision->edges[e].unused, 0);
  }
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.faces[f].neighbour[k], expected.flags[3 * f + k]) << f;
  }
}

// Each of the cube's 18 edges is flagged on exactly one of the two faces that
// share it.
void expectEachEdgeOwnedOnce(const MeshObject& mesh) {
  int flagged = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) flagged += static_cast<int>(mesh.faces[f].neighbour[k]);
  }
  EXPECT_EQ(flagged, 18);
  for (int32_t e = 0; e < mesh.collision->edgeCount; ++e) {
    const CollisionEdge& edge = mesh.collision->edges[e];
    EXPECT_NE(edge.from, edge.to);
    for (int32_t other = 0; other < e; ++other) {
      const CollisionEdge& o = mesh.collision->edges[other];
      EXPECT_FALSE(o.from == edge.to && o.to == edge.from);
      EXPECT_FALSE(o.from == edge.from && o.to == edge.to);
    }
  }
}

TEST(CollisionData, CubeOfEightVerticesHasEighteenEdges) {
  const Tolerances t{};
  OwnedMesh m;
  m.mesh.makeSharedVertexBox(2, 2, 2);
  m.mesh.buildCollisionData(t);
  EXPECT_EQ(m.mesh.collision->edgeCount, 18);
  expectEachEdgeOwnedOnce(m.mesh);
  expectMatchesReference(m.mesh, t);
}

TEST(CollisionData, CubeOfTwentyFourVerticesIsWelded) {
  const Tolerances t{};
  OwnedMesh m;
  m.mesh.makeBox(2, 2, 2);
  ASSERT_EQ(m.mesh.vertexCount, 24);
  m.mesh.buildCollisionData(t);
  EXPECT_EQ(m.mesh.collision->edgeCount, 18);
  expectEachEdgeOwnedOnce(m.mesh);
  // Every edge joins two of the eight representatives.
  for (int32_t e = 0; e < m.mesh.collision->edgeCount; ++e) {
    const CollisionEdge& edge = m.mesh.collision->edges[e];
    for (const int32_t v : {edge.from, edge.to}) {
      for (int32_t j = 0; j < v; ++j) {
        const Vec3& p = m.mesh.vertices[v].position;
        EXPECT_GT(p.minus(m.mesh.vertices[j].position.x, m.mesh.vertices[j].position.y,
                          m.mesh.vertices[j].position.z)
                      .length(),
                  Tolerances{}.point);
      }
    }
  }
  expectMatchesReference(m.mesh, t);
}

TEST(CollisionData, RepeatedDirectionIsAppendedTwiceAndLastRepresentativeWins) {
  OwnedMesh m;
  const Tolerances t{0.25f};
  // Vertex 3 (0.3 from 0) is a representative of its own; vertex 4 lies within
  // the tolerance of both 0 and 3 and welds to the later one, 3.
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, 0, 0}, {0.15f, 0, 0}, {0, -1, 0}},
            {{0, 1, 2}, {0, 1, 5}, {1, 0, 4}, {4, 2, 1}});
  m.mesh.buildCollisionData(t);
  // Face 1 meets 0 -> 1 again in the same direction: appended twice. Face 2
  // meets it reversed: nothing. Face 3's 2 -> 1 and 1 -> 3 were met reversed.
  const CollisionEdge expected[] = {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}, {0, 1, 0}, {1, 5, 0},
                                    {5, 0, 0}, {0, 3, 0}, {3, 1, 0}, {3, 2, 0}};
  ASSERT_EQ(m.mesh.collision->edgeCount, 9);
  for (int e = 0; e < 9; ++e) {
    EXPECT_EQ(m.mesh.collision->edges[e].from, expected[e].from) << e;
    EXPECT_EQ(m.mesh.collision->edges[e].to, expected[e].to) << e;
  }
  const uint32_t flags[4][3] = {{1, 1, 1}, {1, 1, 1}, {0, 1, 1}, {1, 0, 0}};
  for (int f = 0; f < 4; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.mesh.faces[f].neighbour[k], flags[f][k]) << f << " " << k;
  }
}

TEST(CollisionData, FaceRadiusFromTheCentroid) {
  const Tolerances t{};
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
  m.mesh.buildCollisionData(t);
  EXPECT_NEAR(m.mesh.faces[0].radius, std::sqrt(5.0f), 1e-5f);
}

TEST(CollisionData, RebuildReplacesTheBlock) {
  const Tolerances t{};
  OwnedMesh m;
  m.mesh.makeSharedVertexBox(1, 1, 1);
  m.mesh.buildCollisionData(t);
  m.mesh.buildCollisionData(t);
  EXPECT_EQ(m.mesh.collision->edgeCount, 18);
  EXPECT_EQ(m.mesh.collision->spareCount, 0);
}

// Lattice points at a step equal to the tolerance, so that many pairs lie
// exactly at it (not welded), with duplicates and half steps (welded), NaN
// and infinite corners, degenerate and repeated faces.
TEST(CollisionData, EqualsThePairwiseDefinition) {
  const Tolerances t{0.25f};
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    OwnedMesh m;
    const int vertices = 5 + static_cast<int>(random() % 40);
    const int faces = 1 + static_cast<int>(random() % 40);
    m.mesh.allocateArrays(vertices, faces);
    for (int i = 0; i < vertices; ++i) {
      m.mesh.vertices[i] = MeshVertex{};
      // Clusters 1.8 apart, so that some straddle the borders of the weld grid's cells.
      const float half = (random() % 4 == 0) ? 0.125f : 0.0f;
      const float cluster = static_cast<float>(random() % 5) * 1.8f;
      m.mesh.vertices[i].position.set(cluster + static_cast<float>(random() % 3) * 0.25f + half,
                                      cluster + static_cast<float>(random() % 3) * 0.25f,
                                      static_cast<float>(random() % 2) * 0.25f);
    }
    if (round % 4 == 0) m.mesh.vertices[0].position.x = NAN;
    if (round % 6 == 0) m.mesh.vertices[1].position.y = INFINITY;
    for (int f = 0; f < faces; ++f) {
      m.mesh.faces[f] = MeshFace{};
      m.mesh.faces[f].setIndices(static_cast<uint32_t>(random() % vertices), static_cast<uint32_t>(random() % vertices),
                                 static_cast<uint32_t>(random() % vertices));
    }
    m.mesh.resolveFaceVertexPointers();
    expectMatchesReference(m.mesh, t);
  }
}

// Hundreds of vertices on three positions, some a hair apart: more close pairs
// than the pair lists take, so the weld searches in index order instead.
TEST(CollisionData, LargeClusterEqualsThePairwiseDefinition) {
  const Tolerances t{};
  OwnedMesh m;
  constexpr int kVertices = 300;
  constexpr int kFaces = 200;
  m.mesh.allocateArrays(kVertices, kFaces);
  const Vec3 spots[3] = {{0, 0, 0}, {0.000009f, 0, 0}, {0.00001f, 0.000001f, 0}};
  for (int i = 0; i < kVertices; ++i) {
    m.mesh.vertices[i] = MeshVertex{};
    m.mesh.vertices[i].position = spots[(i * 7) % 3];
  }
  for (int f = 0; f < kFaces; ++f) {
    m.mesh.faces[f] = MeshFace{};
    m.mesh.faces[f].setIndices(static_cast<uint32_t>(f), static_cast<uint32_t>((f * 13) % kVertices),
                               static_cast<uint32_t>((f * 29 + 1) % kVertices));
  }
  m.mesh.resolveFaceVertexPointers();
  expectMatchesReference(m.mesh, t);
}

TEST(CollisionData, ZeroToleranceWeldsNothing) {
  const Tolerances t{0.0f};
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {{0, 1, 2}, {3, 2, 1}});
  expectMatchesReference(m.mesh, t);
  EXPECT_EQ(m.mesh.collision->edgeCount, 5);
}

TEST(FaceGrid, FlatBoxGivesFourFourOne) {
  OwnedMesh m;
  m.mesh.makeBox(8, 8, 1);
  FaceGrid* const grid = m.mesh.buildFaceGrid(4);
  EXPECT_EQ(grid->counts[0], 4);
  EXPECT_EQ(grid->counts[1], 4);
  EXPECT_EQ(grid->counts[2], 1);
  // Size 2: radius 2 x 2 / sqrt(2); cells split the box evenly.
  EXPECT_FLOAT_EQ(grid->cells[0].radius, 4.0f / std::sqrt(2.0f));
  expectVec(grid->cells[0].centre, -3, -3, 0);
  expectVec(grid->cells[3 + 4 * 2].centre, 3, 1, 0);
  int inUse = 0;
  for (const FaceGridCell& cell : grid->cells) inUse += cell.near;
  EXPECT_EQ(inUse, 16);
  // Only a vertex at the maximum of an axis reaches its last cell; on z (one
  // cell) everything is in cell 0.
  for (int32_t i = 0; i < m.mesh.vertexCount; ++i) {
    const Vec3& p = m.mesh.vertices[i].position;
    const int ix = p.x > 0 ? 3 : 0;
    const int iy = p.y > 0 ? 3 : 0;
    EXPECT_EQ(m.mesh.vertices[i].gridCell, ix + 4 * iy) << i;
  }
  delete grid;
}

TEST(FaceGrid, VertexCellsInProportionToCountMinusOne) {
  OwnedMesh m;
  // x from 0 to 4: with 4 cells, x = 1 maps to 3 / 4 * 1 -> cell 0, x = 2 to 1,
  // x = 3.9 to 2, x = 4 to 3.
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3.9f, 0, 0}, {4, 0, 0}},
            {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {0, 3, 4}});
  FaceGrid* const grid = m.mesh.buildFaceGrid(4);
  EXPECT_EQ(grid->counts[0], 4);
  const int16_t expected[] = {0, 0, 1, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.mesh.vertices[i].gridCell, expected[i]) << i;
  // Faces: two corners agreeing decide (c2 first, then c1), else corner 0.
  EXPECT_EQ(m.mesh.faces[0].gridCell, 0);
  EXPECT_EQ(m.mesh.faces[1].gridCell, 0);
  EXPECT_EQ(m.mesh.faces[2].gridCell, 1);
  EXPECT_EQ(m.mesh.faces[3].gridCell, 0);
  delete grid;
}

TEST(FaceGrid, FaceCellByMajority) {
  struct Case {
    int16_t c0, c1, c2;
    uint8_t face;
  };
  const Case kCases[] = {{1, 2, 1, 1}, {1, 2, 2, 2}, {2, 2, 1, 2}, {1, 2, 3, 1}, {2, 2, 2, 2}};
  for (const Case& c : kCases) {
    OwnedMesh m;
    // Vertices placed on x at the cells wanted (0..3 over 0..3).
    buildMesh(m.mesh, {{static_cast<float>(c.c0), 0, 0}, {static_cast<float>(c.c1), 0, 0},
                       {static_cast<float>(c.c2), 0, 0}, {0, 0, 0}, {3, 0, 0}},
              {{0, 1, 2}, {3, 4, 3}});
    FaceGrid* const grid = m.mesh.buildFaceGrid(4);
    ASSERT_EQ(grid->counts[0], 4);
    EXPECT_EQ(m.mesh.faces[0].gridCell, c.face);
    delete grid;
  }
}

// A body flat on an axis, a single point and NaN positions: counts at least 1,
// every vertex in cell 0 on an axis without extent, no division by zero.
TEST(FaceGrid, DegenerateBodies) {
  struct Case {
    const char* what;
    std::vector<Vec3> points;
    int32_t counts[3];
  };
  const Case kCases[] = {
      {"flat on z", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}}, {4, 4, 1}},
      {"one point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {1, 1, 1}},
      {"a line along y", {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, {1, 4, 1}},
      {"NaN vertex", {{0, 0, 0}, {4, 4, 4}, {NAN, NAN, NAN}}, {4, 4, 4}},
      {"infinite vertex", {{0, 0, 0}, {4, 4, 4}, {INFINITY, 0, 0}}, {1, 1, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OwnedMesh m;
    m.mesh.allocateArrays(static_cast<int32_t>(c.points.size()), 1);
    for (size_t i = 0; i < c.points.size(); ++i) {
      m.mesh.vertices[i] = MeshVertex{};
      m.mesh.vertices[i].position = c.points[i];
    }
    m.mesh.faces[0] = MeshFace{};
    m.mesh.faces[0].setIndices(0, 1, 2);
    m.mesh.resolveFaceVertexPointers();
    FaceGrid* const grid = m.mesh.buildFaceGrid(4);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(grid->counts[a], c.counts[a]) << a;
    for (int32_t i = 0; i < m.mesh.vertexCount; ++i) {
      const int16_t cell = m.mesh.vertices[i].gridCell;
      EXPECT_GE(cell, 0);
      EXPECT_LT(cell, 64);
      if (std::isnan(c.points[i].x)) {
        EXPECT_EQ(cell, 0);
      }
    }
    delete grid;
  }
}

}  // namespace
}  // namespace kro
