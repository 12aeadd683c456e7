#include <gtest/gtest.h>

#include <cmath>

#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

TEST(MeshNormals, SharedBoxVertexAveragesItsTriangles) {
  OwnedMesh m;
  m.mesh.makeSharedVertexBox(1, 1, 1);
  // Two triangles of the z+ and of the x- side use vertex 0, one of the y+ side.
  expectVec(m.mesh.vertices[0].normal, -2.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f);
  for (int i = 0; i < 8; ++i) {
    const Vec3& p = m.mesh.vertices[i].position;
    const Vec3& n = m.mesh.vertices[i].normal;
    EXPECT_GT(p.x * n.x + p.y * n.y + p.z * n.z, 0.0f) << i;  // outward
    EXPECT_NEAR(n.length(), 1.0, 1e-6);
  }
}

TEST(MeshNormals, SeparateSidesKeepTheirSideNormal) {
  OwnedMesh m;
  m.mesh.makeBox(2, 2, 2);
  for (int i = 0; i < 24; ++i) {
    const Vec3& p = m.mesh.vertices[i].position;
    const Vec3& n = m.mesh.vertices[i].normal;
    // Unit and along one axis, pointing the way the vertex lies on it.
    EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-6f) << i;
    EXPECT_NEAR(p.x * n.x + p.y * n.y + p.z * n.z, 1.0f, 1e-6f) << i;
  }
}

TEST(MeshNormals, CornerChoiceSkipsShortEdges) {
  struct Case {
    Vec3 p0, p1, p2;
    bool hasNormal;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0.0005f, 0, 0}, {0, 1, 0}, true},  // corners 0 and 1 too close: corner 2 decides
      {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, false},       // two coincident corners
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, false},       // all on one line
  };
  for (const Case& c : cases) {
    OwnedMesh m;
    buildMesh(m.mesh, {c.p0, c.p1, c.p2}, {{0, 1, 2}});
    m.mesh.faces[0].normal.set(7, 7, 7);
    m.mesh.computeNormals(kAllFaces, Tolerances{});
    if (c.hasNormal) {
      expectVec(m.mesh.faces[0].normal, 0, 0, -1);
      expectVec(m.mesh.vertices[0].normal, 0, 0, -1);
      EXPECT_EQ(m.mesh.vertices[2].flag, 1);
    } else {
      expectVec(m.mesh.faces[0].normal, 0, 0, 0);
      expectVec(m.mesh.vertices[1].normal, 0, 0, 0);
    }
  }
}

// Two triangles: face 0 (mark 5) over vertices 0..2, face 1 (mark 0) over 3..5.
void buildTwoMarks(MeshObject& mesh) {
  buildMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
            {{0, 2, 1}, {3, 5, 4}});
  mesh.faces[0].mark = 5;
  for (int i = 0; i < 6; ++i) mesh.vertices[i].normal.set(0, 2, 0);
}

TEST(MeshNormals, ComputeNormalsOfOneMark) {
  OwnedMesh m;
  buildTwoMarks(m.mesh);
  m.mesh.computeNormals(5, Tolerances{});
  expectVec(m.mesh.vertices[0].normal, 0, 0, 1);
  // Vertices of other faces keep their direction, but are still normalised.
  expectVec(m.mesh.vertices[4].normal, 0, 1, 0);
}

TEST(MeshNormals, WithAdjacencyForAMarkOnlyZeroes) {
  OwnedMesh m;
  buildTwoMarks(m.mesh);
  m.mesh.computeNormalsWithAdjacency(5, Tolerances{});
  expectVec(m.mesh.vertices[1].normal, 0, 0, 0);
  expectVec(m.mesh.vertices[4].normal, 0, 1, 0);
}

TEST(MeshNormals, CoincidentVerticesAreSmoothedAcrossSeams) {
  // Two faces at a right angle sharing an edge by position, not by index.
  OwnedMesh hard;
  OwnedMesh smooth;
  OwnedMesh alt;
  for (MeshObject* mesh : {&hard.mesh, &smooth.mesh, &alt.mesh}) {
    buildMesh(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
              {{0, 2, 1}, {3, 5, 4}});
  }
  hard.mesh.computeNormals(kAllFaces, Tolerances{});
  expectVec(hard.mesh.vertices[0].normal, 0, 0, 1);
  smooth.mesh.buildVertexAdjacency(Tolerances{});
  smooth.mesh.computeNormalsWithAdjacency(kAllFaces, Tolerances{});
  const float h = std::sqrt(0.5f);
  expectVec(smooth.mesh.vertices[0].normal, h, 0, h);
  expectVec(smooth.mesh.vertices[3].normal, h, 0, h);
  expectVec(smooth.mesh.vertices[1].normal, 0, 0, 1);
  alt.mesh.computeNormalsPerGroupAlt(Tolerances{});  // one mark: the distance search variant
  expectVec(alt.mesh.vertices[4].normal, h, 0, h);
  expectVec(alt.mesh.vertices[5].normal, 1, 0, 0);
}

// The seam's second copy lies 0.01 off the first: apart under the plain
// tolerances, together under a record that reaches that far. Each smooth pass
// reads the tolerance it is handed: the distance search the point one, the
// adjacency lists the coplanar one.
TEST(MeshNormals, TheHandedToleranceDecidesWhatSmoothsAcrossASeam) {
  struct Case {
    const char* name;
    Tolerances t;
    bool adjacency;  // lists built first, else the distance search
    bool smoothed;
  };
  const Case cases[] = {
      {"distance search, plain", Tolerances{}, false, false},
      {"distance search, wide point", Tolerances{0.05f, 0.001f, 0.01f}, false, true},
      {"adjacency, plain", Tolerances{}, true, false},
      {"adjacency, wide coplanar", Tolerances{1e-5f, 0.05f, 0.01f}, true, true},
      {"adjacency, wide point only", Tolerances{0.05f, 0.001f, 0.01f}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedMesh m;
    buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.01f, 0, 0}, {0.01f, 1, 0}, {0.01f, 0, 1}},
              {{0, 2, 1}, {3, 5, 4}});
    if (c.adjacency) {
      m.mesh.buildVertexAdjacency(c.t);
      m.mesh.smoothNormalsByGroup(kAllFaces, c.t);
      m.mesh.freeVertexAdjacency();
    } else {
      m.mesh.smoothNormalsByGroupAlt(kAllFaces, c.t);
    }
    const float h = std::sqrt(0.5f);
    if (c.smoothed) {
      expectVec(m.mesh.vertices[0].normal, h, 0, h);
      expectVec(m.mesh.vertices[3].normal, h, 0, h);
    } else {
      expectVec(m.mesh.vertices[0].normal, 0, 0, 1);
      expectVec(m.mesh.vertices[3].normal, 1, 0, 0);
    }
  }
}

TEST(MeshNormals, PerGroupLastMarkWins) {
  OwnedMesh m;
  // A vertex shared by a face of mark 2 (normal +z) and a later face of mark 1 (normal +x).
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 3, 2}});
  m.mesh.faces[0].mark = 2;
  m.mesh.faces[1].mark = 1;
  m.mesh.computeNormalsPerGroup(Tolerances{});
  expectVec(m.mesh.vertices[0].normal, 1, 0, 0);
  expectVec(m.mesh.vertices[1].normal, 0, 0, 1);
}

TEST(MeshNormals, MorphKeysGetNormalsOfTheirOwnPositions) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 1}});
  m.mesh.morphKeyCount = 2;
  m.mesh.morphKeys[0] = new MorphKeyVertex[3]{};
  m.mesh.morphKeys[1] = new MorphKeyVertex[3]{};
  const Vec3 key0[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};  // plane z = 0
  const Vec3 key1[3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};  // plane x = 0
  for (int i = 0; i < 3; ++i) {
    m.mesh.morphKeys[0][i].position = key0[i];
    m.mesh.morphKeys[1][i].position = key1[i];
  }
  m.mesh.computeNormals(kAllFaces, Tolerances{});
  expectVec(m.mesh.morphKeys[0][1].normal, 0, 0, 1);
  expectVec(m.mesh.morphKeys[1][1].normal, -1, 0, 0);
  expectVec(m.mesh.vertices[1].position, 0, 0, 1);  // left at the last key
  EXPECT_EQ(m.mesh.vertexAdjacency, nullptr);
}

}  // namespace
}  // namespace kro
