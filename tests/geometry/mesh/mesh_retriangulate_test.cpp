#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "foundation/record_array_pair.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/polygon/polygon_loops.h"
#include "geometry/polygon/region_outline.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

// The two ways in: the shadow form over one mark value, and the CSG form
// through a welded copy.
struct Variant {
  const char* name;
  std::function<MeshObject*(MeshObject&)> run;
};

const Variant kVariants[] = {
    {"shadow", [](MeshObject& m) { return m.retriangulateRegions(1, Tolerances{}); }},
    {"csg", [](MeshObject& m) { return m.weldAndRetriangulate(Tolerances{}); }},
};

// Area of face f in the xy plane, positive when its corners run counter-clockwise.
float signedArea(const MeshObject& mesh, int32_t f) {
  const Vec3& a = mesh.vertices[mesh.faces[f].v[0]].position;
  const Vec3& b = mesh.vertices[mesh.faces[f].v[1]].position;
  const Vec3& c = mesh.vertices[mesh.faces[f].v[2]].position;
  return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

float retriangulatedArea(const MeshObject& mesh) {
  float area = 0.0f;
  for (int32_t f = 0; f < mesh.faceCount; ++f) area += signedArea(mesh, f);
  return area;
}

bool faceCovers(const MeshObject& mesh, int32_t f, float x, float y) {
  const Vec3* p[3];
  for (int k = 0; k < 3; ++k) p[k] = &mesh.vertices[mesh.faces[f].v[k]].position;
  float sign = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const Vec3& a = *p[k];
    const Vec3& b = *p[(k + 1) % 3];
    const float side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (side == 0.0f) continue;
    if (sign != 0.0f && (side > 0.0f) != (sign > 0.0f)) return false;
    sign = side;
  }
  return true;
}

// A mesh in the plane z = 0 with counter-clockwise faces, normals computed and
// every face of the given texture.
void planarMesh(MeshObject& mesh, std::initializer_list<Vec3> points,
                std::initializer_list<std::initializer_list<uint32_t>> faces, uint16_t texture) {
  buildMesh(mesh, points, faces);
  mesh.setFaceTexture(texture);
  mesh.computeNormals(kAllFaces, Tolerances{});
}

// A unit square cut into a fan of slivers from its top corner, with five
// vertices along its bottom edge.
void sliverSquare(MeshObject& mesh) {
  planarMesh(mesh,
             {{0, 0, 0}, {0.2f, 0, 0}, {0.4f, 0, 0}, {0.6f, 0, 0}, {0.8f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
             {{0, 1, 7}, {1, 2, 7}, {2, 3, 7}, {3, 4, 7}, {4, 5, 7}, {5, 6, 7}}, 7);
}

// A 3 x 3 square around a 1 x 1 hole, as four trapezoids.
void squareWithHole(MeshObject& mesh) {
  planarMesh(mesh, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
             {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}}, 3);
}

TEST(Retriangulate, SliversOfAQuadBecomeTwoTrianglesWithTheirTexture) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    OwnedMesh source;
    sliverSquare(source.mesh);
    source.mesh.POS.set(1, 2, 3);
    OwnedResult result(v.run(source.mesh));
    ASSERT_EQ(result->faceCount, 2);
    EXPECT_NEAR(retriangulatedArea(*result.mesh), 1.0f, 1e-5f);
    for (int32_t f = 0; f < 2; ++f) {
      EXPECT_EQ(result->faces[f].texture, 7);
      EXPECT_GT(signedArea(*result.mesh, f), 0.0f);
    }
    expectVec(result->POS, 1, 2, 3);
    expectPointersInto(*result.mesh);
    // Normals are recomputed: the faces keep the source's orientation.
    expectVec(result->faces[0].normal, 0, 0, -1);
  }
}

TEST(Retriangulate, SquareHoleStaysOpen) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    OwnedMesh source;
    squareWithHole(source.mesh);
    OwnedResult result(v.run(source.mesh));
    EXPECT_NEAR(retriangulatedArea(*result.mesh), 8.0f, 1e-4f);
    for (int32_t f = 0; f < result->faceCount; ++f) {
      EXPECT_GT(signedArea(*result.mesh, f), 0.0f);
      EXPECT_FALSE(faceCovers(*result.mesh, f, 1.5f, 1.5f)) << "face " << f;
    }
  }
}

// A quad of two triangles whose second normal is scaled: a normal not longer
// than 0.5 never seeds, and joins a region only when it is short enough (below
// 0.1) to count as coplanar with anything.
TEST(Retriangulate, ShortNormalsNeverSeed) {
  struct Case {
    float secondScale;
    bool firstShortToo;
    int32_t faces;
    float area;
  };
  const Case kCases[] = {
      {1.0f, false, 2, 1.0f},   // one region, the quad's outline
      {0.5f, false, 1, 0.5f},   // neither seeds nor joins: dropped
      {0.05f, false, 2, 1.0f},  // joins the region of the first
      {0.5f, true, 0, 0.0f},    // no seed at all
  };
  // The welding entry computes normals of its own: the unwelded forms here.
  const Variant kUnwelded[] = {
      {"shadow", [](MeshObject& m) { return m.retriangulateRegions(1, Tolerances{}); }},
      {"csg", [](MeshObject& m) { return m.retriangulateRegionsAfterCsg(Tolerances{}); }},
  };
  for (const Variant& v : kUnwelded) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << v.name << " scale " << c.secondScale);
      OwnedMesh source;
      planarMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, 1);
      Vec3& n = source.mesh.faces[1].normal;
      n.set(n.x * c.secondScale, n.y * c.secondScale, n.z * c.secondScale);
      if (c.firstShortToo) source.mesh.faces[0].normal.set(0, 0, -0.5f);
      OwnedResult result(v.run(source.mesh));
      EXPECT_EQ(result->faceCount, c.faces);
      EXPECT_NEAR(retriangulatedArea(*result.mesh), c.area, 1e-5f);
    }
  }
}

TEST(Retriangulate, CoplanarNeighboursWithDifferentMarksStayApart) {
  OwnedMesh source;
  planarMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, 1);
  source.mesh.faces[0].mark = 1;
  source.mesh.faces[1].mark = 0;
  OwnedResult result(source.mesh.retriangulateRegions(2, Tolerances{}));
  ASSERT_EQ(result->faceCount, 2);
  // Mark 0 first, each region with its own outline.
  EXPECT_EQ(result->faces[0].mark, 0u);
  EXPECT_EQ(result->faces[1].mark, 1u);
  EXPECT_NEAR(signedArea(*result.mesh, 0), 0.5f, 1e-6f);
  EXPECT_NEAR(signedArea(*result.mesh, 1), 0.5f, 1e-6f);
  EXPECT_TRUE(faceCovers(*result.mesh, 0, 0.25f, 0.75f));
  EXPECT_TRUE(faceCovers(*result.mesh, 1, 0.75f, 0.25f));
  // Marks at or past the count are left out.
  OwnedResult onlyFirst(source.mesh.retriangulateRegions(1, Tolerances{}));
  EXPECT_EQ(onlyFirst->faceCount, 1);
}

TEST(Retriangulate, MarksComeBackSignExtended) {
  OwnedMesh source;
  planarMesh(source.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}, 1);
  source.mesh.faces[0].mark = 0x8000;
  OwnedResult result(source.mesh.retriangulateRegions(0x8001, Tolerances{}));
  ASSERT_EQ(result->faceCount, 1);
  EXPECT_EQ(result->faces[0].mark, 0xFFFF8000u);
}

std::vector<uint32_t> loopVertices(const PolygonLoop& loop) {
  std::vector<uint32_t> out;
  for (const auto* node = loop.indices.head; node != nullptr; node = node->next) out.push_back(node->payload);
  return out;
}

// Chains of a boundary that does not close: the shadow form keeps only closed
// chains, the CSG form every chain.
TEST(RegionOutlineChains, OpenChainMakesNoShadowLoop) {
  std::vector<MeshVertex> vertices(4, MeshVertex{});
  vertices[1].position.set(1, 0, 0);
  vertices[2].position.set(1, 1, 0);
  vertices[3].position.set(0, 1, 0);
  const std::vector<BoundaryEdge> open = {{0, 1}, {1, 2}, {2, 3}};
  RegionOutline outline;
  PolygonLoopSet shadowLoops;
  outline.setBoundary(open);
  outline.chainForShadows(vertices.data(), Vec3(0, 0, -1), Tolerances{}.point, shadowLoops);
  EXPECT_EQ(shadowLoops.count, 0);

  PolygonLoopSet csgLoops;
  outline.setBoundary(open);
  outline.chainForCsg(csgLoops);
  ASSERT_EQ(csgLoops.count, 1);
  // Each step adds the start of the edge taken; nothing leaves vertex 3.
  EXPECT_EQ(loopVertices(csgLoops.head->payload), (std::vector<uint32_t>{0, 1, 2}));
}

// Two ways on from vertex 2: straight ahead to 3, listed first, or sharply
// back towards 4. The CSG form takes the first; the shadow form takes the
// sharpest turn (smallest angle) and walks both in one loop.
TEST(RegionOutlineChains, ShadowChainsTakeTheSharpestTurn) {
  std::vector<MeshVertex> vertices(5, MeshVertex{});
  const float xy[5][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
  for (int i = 0; i < 5; ++i) vertices[i].position.set(xy[i][0], xy[i][1], 0);
  const std::vector<BoundaryEdge> edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 4}, {4, 2}};
  RegionOutline outline;
  PolygonLoopSet loops;
  outline.setBoundary(edges);
  outline.chainForShadows(vertices.data(), Vec3(0, 0, -1), Tolerances{}.point, loops);
  ASSERT_EQ(loops.count, 1);
  EXPECT_EQ(loopVertices(loops.head->payload), (std::vector<uint32_t>{0, 1, 2, 4, 2, 3}));

  PolygonLoopSet csgLoops;
  outline.setBoundary(edges);
  outline.chainForCsg(csgLoops);
  ASSERT_EQ(csgLoops.count, 2);
  EXPECT_EQ(loopVertices(csgLoops.head->payload), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(loopVertices(csgLoops.tail->payload), (std::vector<uint32_t>{2, 4}));
}

// The boundary found through the edge hash against the plain search: every
// face edge looks for the first reversed record in the first array and moves
// it to the second, else is appended.
TEST(RegionOutlineBoundary, SameEdgesInTheSameOrderAsThePlainSearch) {
  OwnedMesh slivers;
  sliverSquare(slivers.mesh);
  OwnedMesh hole;
  squareWithHole(hole.mesh);
  // A strip folded over itself: repeated and reversed edges in one region.
  OwnedMesh folded;
  planarMesh(folded.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
             {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {0, 1, 2}, {3, 2, 0}, {1, 2, 3}}, 1);
  for (MeshObject* mesh : {&slivers.mesh, &hole.mesh, &folded.mesh}) {
    std::vector<int32_t> faces;
    for (int32_t f = 0; f < mesh->faceCount; ++f) faces.push_back(f);
    std::vector<PairRecord> first(3 * faces.size());
    std::vector<PairRecord> second(3 * faces.size());
    RecordArrayPair plain{first.data(), 0, second.data(), 0};
    for (const int32_t f : faces) {
      const uint32_t* v = mesh->faces[f].v;
      for (int k = 0; k < 3; ++k) {
        const int32_t a = static_cast<int32_t>(v[k]);
        const int32_t b = static_cast<int32_t>(v[(k + 1) % 3]);
        int found = -1;
        for (int i = 0; i < plain.firstCount && found < 0; ++i) {
          if (plain.first[i].start == b && plain.first[i].end == a) found = i;
        }
        if (found >= 0) {
          plain.moveToSecond(found);
        } else {
          plain.first[plain.firstCount++] = PairRecord{a, b, 0, 0};
        }
      }
    }
    RegionOutline outline;
    outline.extract(*mesh, faces);
    ASSERT_EQ(outline.boundary().size(), static_cast<size_t>(plain.firstCount));
    for (int i = 0; i < plain.firstCount; ++i) {
      EXPECT_EQ(outline.boundary()[static_cast<size_t>(i)].start, static_cast<uint32_t>(plain.first[i].start));
      EXPECT_EQ(outline.boundary()[static_cast<size_t>(i)].end, static_cast<uint32_t>(plain.first[i].end));
    }
  }
}

TEST(Retriangulate, EmptyMeshGivesEmptyMesh) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    OwnedMesh source;
    OwnedResult result(v.run(source.mesh));
    EXPECT_EQ(result->faceCount, 0);
    EXPECT_EQ(result->vertexCount, 0);
  }
}

}  // namespace
}  // namespace kro
