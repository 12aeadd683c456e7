// Triangle coverage: the top-left fill rule, pixel centres at integer
// coordinates, culling by winding, clipping and bad positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/raster/raster_fixture.h"

namespace kro {
namespace {
using namespace rastertest;

// An independent reference: pixel centre (x, y) is covered when it lies
// strictly inside, or on an edge that is a top edge (horizontal, interior below)
// or a left edge, of the clockwise triangle a, b, c.
bool referenceCovers(const double (*v)[2], double x, double y) {
  for (int k = 0; k < 3; ++k) {
    const double* a = v[k];
    const double* b = v[(k + 1) % 3];
    const double e = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    if (e < 0) return false;
    if (e == 0) {
      const double dy = b[1] - a[1], dx = b[0] - a[0];
      const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
      if (!topLeft) return false;
    }
  }
  return true;
}

TEST(RasterCoverage, TrianglesFollowTheTopLeftRule) {
  // Vertices on pixel centres and halfway between them put many centres exactly on edges.
  const double triangles[][3][2] = {
      {{2, 2}, {20, 2}, {2, 20}},          {{3.5, 1}, {30, 17.25}, {10, 29.5}},
      {{16, 0}, {31, 16}, {0, 16}},        {{5, 5}, {25, 5}, {15, 5.5}},
      {{0.25, 31}, {16, 0.75}, {31.5, 31}}, {{10, 10}, {10.5, 30}, {9.5, 30}},
  };
  for (const auto& tri : triangles) {
    Scene s(32, 32);
    s.diffuseOnly();
    s.clear(0);
    std::vector<ScreenVertex144> v;
    for (const auto& p : tri) v.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), 0.5f, 1, 0xFFFFFFFFu, 0, 0});
    ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLELIST, v, 1));
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const bool expected = referenceCovers(tri, x, y);
        EXPECT_EQ(s.color.pixel(x, y) != 0, expected) << "(" << x << "," << y << ") of " << tri[0][0] << "," << tri[0][1];
      }
    }
  }
}

TEST(RasterCoverage, SharedEdgesCoverEachPixelOnce) {
  // A fan of triangles around a centre; additive blending shows any pixel drawn twice.
  Scene s(64, 64);
  s.diffuseOnly();
  s.clear(0);
  s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
  s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  s.draw.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  s.draw.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  s.draw.renderStates[D3DRS_ZENABLE] = 0;
  std::vector<ScreenVertex144> v = {{32, 32, 0, 1, 0x01010101u, 0, 0}};
  const int spokes = 12;
  for (int i = 0; i <= spokes; ++i) {
    const double a = 2 * M_PI * i / spokes;
    v.push_back({static_cast<float>(32 + 100 * std::cos(a)), static_cast<float>(32 + 100 * std::sin(a)), 0, 1,
                 0x01010101u, 0, 0});
  }
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, v, spokes));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(s.color.pixel(x, y), 0x01010101u) << x << "," << y;
  }
}

TEST(RasterCoverage, CullModesFollowScreenWinding) {
  struct Case {
    uint32_t cull;
    bool clockwiseDrawn, counterClockwiseDrawn;
  };
  const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
  for (const Case& c : cases) {
    Scene s(16, 16);
    s.diffuseOnly();
    s.clear(0);
    s.draw.renderStates[D3DRS_CULLMODE] = c.cull;
    // Clockwise on screen: right along the top, then down.
    const std::vector<ScreenVertex144> cw = {{0, 0, 0, 1, ~0u, 0, 0}, {8, 0, 0, 1, ~0u, 0, 0}, {0, 8, 0, 1, ~0u, 0, 0}};
    const std::vector<ScreenVertex144> ccw = {{8, 8, 0, 1, ~0u, 0, 0}, {8, 15, 0, 1, ~0u, 0, 0}, {15, 8, 0, 1, ~0u, 0, 0}};
    drawScreen(s, D3DPT_TRIANGLELIST, cw, 1);
    drawScreen(s, D3DPT_TRIANGLELIST, ccw, 1);
    EXPECT_EQ(s.color.pixel(1, 1) != 0, c.clockwiseDrawn) << c.cull;
    EXPECT_EQ(s.color.pixel(9, 9) != 0, c.counterClockwiseDrawn) << c.cull;
  }
}

TEST(RasterCoverage, StripsKeepTheWindingOfTheirFirstTriangle) {
  Scene s(16, 16);
  s.diffuseOnly();
  s.clear(0);
  // A strip of four triangles along a band, clockwise first triangle; with CCW culling all must show.
  std::vector<ScreenVertex144> v;
  for (int i = 0; i < 3; ++i) {
    v.push_back({i * 5.0f, 2, 0, 1, ~0u, 0, 0});
    v.push_back({i * 5.0f, 10, 0, 1, ~0u, 0, 0});
  }
  std::swap(v[0], v[1]);  // first triangle (0,10) (0,2) (5,2)... wind clockwise
  v[0] = {0, 2, 0, 1, ~0u, 0, 0};
  v[1] = {5, 2, 0, 1, ~0u, 0, 0};
  v[2] = {0, 10, 0, 1, ~0u, 0, 0};
  v[3] = {5, 10, 0, 1, ~0u, 0, 0};
  v[4] = {0, 10, 0, 1, ~0u, 0, 0};
  v.resize(4);
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLESTRIP, v, 2));
  for (int y = 2; y < 10; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_NE(s.color.pixel(x, y), 0u) << x << "," << y;
  }
}

TEST(RasterCoverage, NearPlaneClippingAndBadPositions) {
  Scene s(32, 32);
  s.diffuseOnly();
  s.clear(0);
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
  struct V {
    float x, y, z;
    uint32_t c;
  };
  // One vertex behind the eye (z < 0 in clip space with w = 1): the part in front remains.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = 1e6f;
  std::vector<V> v = {{-1, -1, 0.5f, ~0u}, {1, -1, 0.5f, ~0u}, {0, 1, -0.5f, ~0u},
                      {nan, 0, 0.5f, ~0u}, {0, 0, 0.5f, ~0u}, {1, 1, 0.5f, ~0u},
                      {huge, -huge, 0.5f, ~0u}, {-huge, -huge, 0.5f, ~0u}, {0, huge, 0.5f, ~0u}};
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(V), sizeof(V)};
  s.draw.primitiveType = D3DPT_TRIANGLELIST;
  s.draw.primitiveCount = 1;
  ASSERT_TRUE(rasterDraw(s.draw));
  // Clip y goes from -1 (bottom row) to 1 at the top; z reaches 0 halfway up.
  EXPECT_NE(s.color.pixel(16, 30), 0u);
  EXPECT_EQ(s.color.pixel(16, 2), 0u);
  s.clear(0);
  s.draw.primitiveCount = 3;
  ASSERT_TRUE(rasterDraw(s.draw));
  // The NaN triangle is dropped; the huge one is clipped to the guard band and fills the screen.
  EXPECT_NE(s.color.pixel(0, 0), 0u);
  EXPECT_NE(s.color.pixel(31, 31), 0u);
  // Far beyond any float precision: drawn or not, never a crash or an overflow.
  for (int i = 6; i < 9; ++i) {
    v[i].x *= 1e24f;
    v[i].y *= 1e24f;
  }
  EXPECT_TRUE(rasterDraw(s.draw));
}

TEST(RasterCoverage, IndexedDrawsReadOnlyTheIndicesGiven) {
  Scene s(16, 16);
  s.diffuseOnly();
  s.clear(0);
  const std::vector<ScreenVertex144> v = {{0, 0, 0, 1, ~0u, 0, 0}, {16, 0, 0, 1, ~0u, 0, 0},
                                          {0, 16, 0, 1, ~0u, 0, 0}, {16, 16, 0, 1, ~0u, 0, 0}};
  const uint16_t indices[] = {0, 1, 2, 2, 1, 3, 7, 9, 11};
  s.draw.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(ScreenVertex144),
                                   sizeof(ScreenVertex144)};
  s.draw.primitiveType = D3DPT_TRIANGLELIST;
  s.draw.indices = indices;
  s.draw.indexCount = 8;  // the third triangle is cut short
  s.draw.startIndex = 3;
  s.draw.primitiveCount = 2;
  ASSERT_TRUE(rasterDraw(s.draw));
  EXPECT_EQ(s.color.pixel(2, 2), 0u);
  EXPECT_NE(s.color.pixel(14, 14), 0u);
  // Indices past the vertices read zeros: the draw neither crashes nor fails.
  s.draw.startIndex = 6;
  s.draw.indexCount = 9;
  s.draw.primitiveCount = 1;
  EXPECT_TRUE(rasterDraw(s.draw));
}

}  // namespace
}  // namespace kro
