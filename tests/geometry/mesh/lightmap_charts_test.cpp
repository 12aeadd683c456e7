/*
 * Checks how buildLightmapCharts() splits a mesh into charts and maps them onto the unit square.
 * One call writes a chart number, counted from 1, into the faces' mark and lightmap coordinates
 * into the vertices' uv1, and returns an array of frame records indexed by that number, which
 * Charts owns and releases. The helpers go back from a mark to its vertices, so that uv1 can be
 * compared with the frame or with fixed corners. A vertex used by several charts has room for one
 * chart's result.
 */
#include "geometry/mesh/lightmap_charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "geometry/mesh/mesh_object.h"
#include "render/textures/lightmap_pages.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

using Charts = std::unique_ptr<LightmapChart[]>;

uint32_t largestMark(const MeshObject& mesh) {
  uint32_t largest = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) largest = std::max(largest, mesh.faces[f].mark);
  return largest;
}

// The vertices of chart k's faces.
std::set<uint32_t> chartVertices(const MeshObject& mesh, uint32_t k) {
  std::set<uint32_t> out;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    // Inserts the three corner indices as a range; the set drops repeats, so two triangles sharing
    // a diagonal give 4 vertices, not 6.
    if (mesh.faces[f].mark == k) out.insert(mesh.faces[f].v, mesh.faces[f].v + 3);
  }
  return out;
}

// Rectangle coordinates of p in a chart's frame.
Vec2 frameCoordinates(const LightmapChart& chart, const Vec3& p) {
  const Vec3 d = p.minus(chart.origin.x, chart.origin.y, chart.origin.z);
  const Vec3 u = chart.uEnd.minus(chart.origin.x, chart.origin.y, chart.origin.z);
  const Vec3 v = chart.vEnd.minus(chart.origin.x, chart.origin.y, chart.origin.z);
  // Projects d on each side and divides by the side's squared length, giving 0 at the origin and 1
  // at the side's end: with u = (4, 0, 0) and d = (2, 0, 0), 8 / 16 = 0.5. Neither side may have
  // zero length.
  return Vec2((d.x * u.x + d.y * u.y + d.z * u.z) / u.lengthSquared(),
              (d.x * v.x + d.y * v.y + d.z * v.z) / v.lengthSquared());
}

// The rounded uv1 of each of chart k's vertices: a side mapped over the unit
// square gives its four corners.
std::set<std::pair<int, int>> chartCorners(const MeshObject& mesh, uint32_t k) {
  std::set<std::pair<int, int>> out;
  for (uint32_t v : chartVertices(mesh, k)) {
    const Vec2& uv = mesh.vertices[v].uv1;
    // Rounding alone would turn a coordinate of 0.8 into a corner, so the distance to the nearest
    // whole number is checked first.
    EXPECT_NEAR(uv.x, std::round(uv.x), 1e-5f);
    EXPECT_NEAR(uv.y, std::round(uv.y), 1e-5f);
    out.insert({static_cast<int>(std::lround(uv.x)), static_cast<int>(std::lround(uv.y))});
  }
  return out;
}

const std::set<std::pair<int, int>> kUnitSquare = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

TEST(LightmapChartsTest, SquareOfTwoTrianglesFillsTheUnitSquare) {
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  mesh.makePlane(2.0f);
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  EXPECT_EQ(largestMark(mesh), 1u);
  EXPECT_EQ(chartCorners(mesh, 1), kUnitSquare);
  const LightmapChart& chart = charts[1];
  // The plane's argument 2 is half its side, so both frame sides measure 4.
  EXPECT_NEAR(chart.uEnd.minus(chart.origin.x, chart.origin.y, chart.origin.z).length(), 4.0, 1e-5);
  EXPECT_NEAR(chart.vEnd.minus(chart.origin.x, chart.origin.y, chart.origin.z).length(), 4.0, 1e-5);
  expectVec(chart.normal, mesh.faces[0].normal.x, mesh.faces[0].normal.y, mesh.faces[0].normal.z);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) EXPECT_EQ(mesh.vertices[i].flag, 1);
}

TEST(LightmapChartsTest, BoxOfSeparateSidesMakesSixUnitCharts) {
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  mesh.makeBox(2.0f, 3.0f, 4.0f);
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  EXPECT_EQ(largestMark(mesh), 6u);
  for (uint32_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(chartVertices(mesh, k).size(), 4u);
    EXPECT_EQ(chartCorners(mesh, k), kUnitSquare);
  }
  // Charts are numbered by their lowest face: faces 2k - 2 and 2k - 1 are side k.
  for (int32_t f = 0; f < mesh.faceCount; ++f) EXPECT_EQ(mesh.faces[f].mark, static_cast<uint32_t>(f / 2 + 1));
}

TEST(LightmapChartsTest, SharedCornersKeepTheLastChartsCoordinates) {
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  mesh.makeSharedVertexBox(2.0f, 2.0f, 2.0f);
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  ASSERT_EQ(largestMark(mesh), 6u);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    // Charts are tried in rising order, so last ends as the highest-numbered one that uses the
    // vertex, whose uv1 is expected to remain.
    uint32_t last = 0;
    for (uint32_t k = 1; k <= 6; ++k) {
      if (chartVertices(mesh, k).count(static_cast<uint32_t>(i)) != 0) last = k;
    }
    ASSERT_NE(last, 0u);
    const Vec2 expected = frameCoordinates(charts[last], mesh.vertices[i].position);
    EXPECT_NEAR(mesh.vertices[i].uv1.x, expected.x, 1e-5f) << i;
    EXPECT_NEAR(mesh.vertices[i].uv1.y, expected.y, 1e-5f) << i;
    // A set's count() is 0 or 1 and so compares directly with the flag: 1 for the vertices of the
    // last chart, 6, and 0 for the others.
    EXPECT_EQ(static_cast<size_t>(mesh.vertices[i].flag), chartVertices(mesh, 6).count(static_cast<uint32_t>(i)));
  }
}

TEST(LightmapChartsTest, SingleTriangleIsFramedByItsHighestScoringEdge) {
  // Edge 2 -> 0 scores |P1 - P2| + |P0 - P2| = 9, above 7 and 8: A = 2, B = 0,
  // C = 1.
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  buildMesh(mesh, {{0, 0, 0}, {0, 3, 0}, {4, 0, 0}}, {{0, 1, 2}});
  mesh.vertices[0].uv0.set(0.5f, 0.5f);
  mesh.vertices[1].uv0.set(0.25f, 1.0f);
  mesh.vertices[2].uv0.set(1.0f, 0.0f);
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  const LightmapChart& chart = charts[1];
  expectVec(chart.origin, 0, 0, 0);
  expectVec(chart.uEnd, 4, 0, 0);
  expectVec(chart.vEnd, 0, 3, 0);
  expectVec(chart.normal, 0, 0, 1);
  // The uv0 steps from corner B to A and to C: (1, 0) - (0.5, 0.5) = (0.5, -0.5), and (0.25, 1) -
  // (0.5, 0.5) = (-0.25, 0.5).
  expectVec(chart.uvToA, 0.5f, -0.5f, 0);
  expectVec(chart.uvToC, -0.25f, 0.5f, 0);
  const float expected[3][2] = {{0, 0}, {0, 1}, {1, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(mesh.vertices[i].uv1.x, expected[i][0], 1e-6f);
    EXPECT_NEAR(mesh.vertices[i].uv1.y, expected[i][1], 1e-6f);
  }
}

TEST(LightmapChartsTest, ShortFormInsetsByHalfATexel) {
  const int32_t savedSize = lightmapSize;
  setLightmapSize(16);
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  buildMesh(mesh, {{0, 0, 0}, {0, 3, 0}, {4, 0, 0}}, {{0, 1, 2}});
  const Charts charts(mesh.buildLightmapCharts(0, Tolerances{}));
  // Put back right after the build, since lightmapSize is global and later tests would otherwise
  // run with 16.
  setLightmapSize(savedSize);
  // Half a texel at size 16 is 0.5 / 16 = 0.03125, so coordinates run from 0.03125 to 1 - 0.03125
  // = 0.96875 instead of 0 to 1.
  const float expected[3][2] = {{0.03125f, 0.03125f}, {0.03125f, 0.96875f}, {0.96875f, 0.03125f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(mesh.vertices[i].uv1.x, expected[i][0], 1e-6f);
    EXPECT_NEAR(mesh.vertices[i].uv1.y, expected[i][1], 1e-6f);
  }
  expectVec(charts[1].uvToA, 0, 0, 0);  // short records carry no uv0 steps
}

TEST(LightmapChartsTest, TrianglesTouchingOnlyByPositionAreSeparateCharts) {
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  buildMesh(mesh, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}},
            {{0, 1, 2}, {3, 4, 5}});
  // Vertices 0 and 3 coincide, as do 2 and 4, but the two faces name the diagonal by different
  // indices, and charts join across shared indices only.
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  EXPECT_EQ(mesh.faces[0].mark, 1u);
  EXPECT_EQ(mesh.faces[1].mark, 2u);
}

TEST(LightmapChartsTest, ConcaveRegionIsFramedFromItsHull) {
  // An L of four unit squares' worth of triangles, wound to face +z.
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  buildMesh(mesh,
            {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}},
            {{0, 1, 2}, {0, 2, 3}, {0, 3, 6}, {6, 3, 4}, {6, 4, 5}});
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  ASSERT_EQ(largestMark(mesh), 1u);
  float lowest = 1.0f;
  float highest = 0.0f;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    for (float c : {mesh.vertices[i].uv1.x, mesh.vertices[i].uv1.y}) {
      lowest = std::min(lowest, c);
      highest = std::max(highest, c);
    }
  }
  EXPECT_NEAR(lowest, 0.0f, 1e-6f);
  EXPECT_NEAR(highest, 1.0f, 1e-6f);
  // The reflex corner (1, 1) is inside the frame, at its middle.
  EXPECT_NEAR(mesh.vertices[3].uv1.x, 0.5f, 1e-6f);
  // A frame along the slanted hull edge from (1, 2) to (2, 1) would put this corner a third of the
  // way in from that edge; 0.5 on both axes shows that the frame follows the straight sides, 2 by
  // 2.
  EXPECT_NEAR(mesh.vertices[3].uv1.y, 0.5f, 1e-6f);
}

TEST(LightmapChartsTest, DegenerateChartsGetNoFrameOrFiniteCoordinates) {
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  // Face 0 repeats a vertex (one boundary edge left: no frame); face 1 is a
  // flat run of three points (no normal, no extent across).
  buildMesh(mesh, {{0, 0, 5}, {1, 0, 5}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 1}, {2, 3, 4}});
  // A value outside the unit square, so that a vertex no chart maps can be told by its unchanged
  // uv1.
  for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].uv1.set(-3.0f, -3.0f);
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  ASSERT_EQ(largestMark(mesh), 2u);
  EXPECT_FLOAT_EQ(mesh.vertices[0].uv1.x, -3.0f);
  expectVec(charts[1].uEnd, 0, 0, 0);  // an unframed record reads as empty
  for (int32_t i = 2; i < 5; ++i) {
    EXPECT_TRUE(std::isfinite(mesh.vertices[i].uv1.x)) << i;
    EXPECT_TRUE(std::isfinite(mesh.vertices[i].uv1.y)) << i;
  }
}

TEST(LightmapChartsTest, MeshWithoutFacesHasNoCharts) {
  OwnedMesh owned;
  MeshObject& mesh = owned.mesh;
  buildMesh(mesh, {{0, 0, 0}}, {});
  const Charts charts(mesh.buildLightmapCharts(1, Tolerances{}));
  // Even without faces an array comes back, with records 0 and 1 readable and their origins zero.
  EXPECT_NE(charts, nullptr);
  expectVec(charts[0].origin, 0, 0, 0);
  expectVec(charts[1].origin, 0, 0, 0);
}

}  // namespace
}  // namespace kro
