// Triangle coverage: the top-left fill rule, pixel centres at integer
// coordinates, culling by winding, clipping and bad positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/raster/shader_tokens.h"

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

// Draws tri on a size x size target and checks every pixel against the reference.
void expectReferenceCoverage(const double (*tri)[2], uint32_t size) {
  Scene s(size, size);
  s.diffuseOnly();
  s.clear(0);
  std::vector<ScreenVertex144> v;
  for (int k = 0; k < 3; ++k) {
    v.push_back({static_cast<float>(tri[k][0]), static_cast<float>(tri[k][1]), 0.5f, 1, 0xFFFFFFFFu, 0, 0});
  }
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLELIST, v, 1));
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      const bool expected = referenceCovers(tri, x, y);
      EXPECT_EQ(s.color.pixel(x, y) != 0, expected) << "(" << x << "," << y << ") of " << tri[0][0] << "," << tri[0][1];
    }
  }
}

TEST(RasterCoverage, TrianglesFollowTheTopLeftRule) {
  // Vertices on pixel centres and halfway between them put many centres exactly on edges.
  const double triangles[][3][2] = {
      {{2, 2}, {20, 2}, {2, 20}},          {{3.5, 1}, {30, 17.25}, {10, 29.5}},
      {{16, 0}, {31, 16}, {0, 16}},        {{5, 5}, {25, 5}, {15, 5.5}},
      {{0.25, 31}, {16, 0.75}, {31.5, 31}}, {{10, 10}, {10.5, 30}, {9.5, 30}},
  };
  for (const auto& tri : triangles) expectReferenceCoverage(tri, 32);
}

TEST(RasterCoverage, TrianglesAcrossManyTilesKeepEveryPixel) {
  // Thin and diagonal triangles whose bounding boxes overlap 64 x 64 tiles they
  // miss, with edges through the pixels at tile corners and borders, where a
  // tile is kept or passed over by one pixel.
  const double triangles[][3][2] = {
      {{0, 0}, {255, 254}, {0, 1}},       {{63, 0}, {64, 0}, {0, 255}},
      {{255, 0}, {255, 255}, {0, 255}},   {{63, 63}, {191, 64}, {64, 191}},
      {{0.5, 127.5}, {255, 0}, {255, 1}}, {{127, 0}, {128, 255}, {127.5, 255}},
  };
  for (const auto& tri : triangles) expectReferenceCoverage(tri, 256);
}

TEST(RasterCoverage, LongEdgesFromTheGuardBandKeepTheirPixels) {
  // Vertices thousands of pixels off the target give each row large edge
  // values to find its bounds from; the edges x - y = 1 and 7y = 3x run
  // through pixel centres, each as a right edge (centres left out) and as a
  // left edge (centres kept), so every bound that lies exactly on one is seen.
  const double triangles[][3][2] = {
      {{-15999, -16000}, {16001, 16000}, {-16000, 16000}}, {{-15999, -16000}, {16000, -16000}, {16001, 16000}},
      {{-14000, -6000}, {14000, 6000}, {-14000, 6000}},    {{-14000, -6000}, {14000, -6000}, {14000, 6000}},
  };
  for (const auto& tri : triangles) expectReferenceCoverage(tri, 64);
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

// A floor triangle running past the eye: two vertices ahead, one behind
// (view z -2, clip w -2), as floors and walls of a room seen from inside.
struct FloorVertex {
  float x, y, z;
  uint32_t color;
};

std::vector<FloorVertex> floorTriangle(float height) {
  return {{-1, height, 2, 0xFFFF0000u}, {1, height, 2, 0xFF00FF00u}, {0, height, -2, 0xFF0000FFu}};
}

// An independent reference in view space: the ray through pixel centre (px, py)
// of a size x size view meets the floor's plane at depth z; the pixel is covered
// when that point lies between the near and far planes and inside the triangle.
// w receives the point's weights of the three vertices (the exact
// perspective-correct colour weights).
bool floorCovers(const std::vector<FloorVertex>& v, double px, double py, int size, double w[3]) {
  const double nx = 2.0 * px / size - 1.0, ny = 1.0 - 2.0 * py / size;
  if (!(ny * v[0].y > 0)) return false;
  const double z = v[0].y / ny;  // the perspective maps view y / z to ny
  if (z < kNearZ || z > kFarZ) return false;
  const double x = nx * z;
  const double ax = v[0].x, az = v[0].z;
  const double bx = v[1].x - ax, bz = v[1].z - az, cx = v[2].x - ax, cz = v[2].z - az;
  const double det = bx * cz - cx * bz;
  w[1] = ((x - ax) * cz - cx * (z - az)) / det;
  w[2] = (bx * (z - az) - (x - ax) * bz) / det;
  w[0] = 1.0 - w[1] - w[2];
  return w[0] >= 0 && w[1] >= 0 && w[2] >= 0;
}

void drawFloor(Scene& s, const std::vector<FloorVertex>& v, uint32_t type, uint32_t primitives) {
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(FloorVertex),
                                   sizeof(FloorVertex)};
  s.draw.primitiveType = type;
  s.draw.primitiveCount = primitives;
  ASSERT_TRUE(rasterDraw(s.draw));
}

TEST(RasterCoverage, PrimitivesPassingBehindTheEyeAreClippedAtTheNearPlane) {
  const int size = 128;
  float proj[16];
  perspective(proj);
  const ShaderProgram vs = transformColourProgram();
  // At height -1 the near plane cuts the floor at the bottom row; at -0.5 inside the view.
  for (const float height : {-1.0f, -0.5f}) {
    const std::vector<FloorVertex> v = floorTriangle(height);
    Scene s(size, size);
    s.diffuseOnly();
    s.draw.renderStates[D3DRS_LIGHTING] = 0;
    s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
    std::memcpy(&s.draw.projection, proj, sizeof(proj));
    s.clear(0);
    drawFloor(s, v, D3DPT_TRIANGLELIST, 1);
    int covered = 0, checked = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        double w[3];
        const bool inside = floorCovers(v, x, y, size, w);
        // Centres within 1/50 pixel of an edge may go either way after snapping.
        bool clear = true;
        for (const double d : {-0.02, 0.02}) {
          double u[3];
          clear = clear && floorCovers(v, x + d, y, size, u) == inside && floorCovers(v, x, y + d, size, u) == inside;
        }
        const uint32_t p = s.color.pixel(x, y);
        covered += p != 0;
        if (!clear) continue;
        ++checked;
        ASSERT_EQ(p != 0, inside) << x << "," << y << " at height " << height;
        if (!inside) continue;
        const double e[4] = {w[0], w[1], w[2], 1.0};
        uint32_t expected = 0;
        const int shifts[4] = {16, 8, 0, 24};
        for (int c = 0; c < 4; ++c) expected |= static_cast<uint32_t>(std::lround(e[c] * 255.0)) << shifts[c];
        ASSERT_TRUE(nearColor(p, expected, 2)) << x << "," << y << std::hex << " " << p << " vs " << expected;
      }
    }
    EXPECT_GT(covered, 1000) << height;
    EXPECT_GT(checked, size * size - 200) << height;
    // The same floor through a vs.1.1 program gives the same picture.
    const std::vector<uint8_t> fixedFunction = s.color.memory;
    loadTransposed(s, proj, 0);
    s.draw.vertexShader = &vs;
    s.clear(0);
    drawFloor(s, v, D3DPT_TRIANGLELIST, 1);
    EXPECT_EQ(s.color.memory, fixedFunction) << height;
  }
  // A line from ahead of the eye to behind it keeps its part in front of the near plane:
  // view x 0 is column 64; depth 2 is row 80 and the near plane row 96.
  Scene s(size, size);
  s.diffuseOnly();
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  std::memcpy(&s.draw.projection, proj, sizeof(proj));
  s.clear(0);
  const std::vector<FloorVertex> line = {{0, -0.5f, 2, ~0u}, {0, -0.5f, -2, ~0u}};
  drawFloor(s, line, D3DPT_LINELIST, 1);
  for (int y = 0; y < size; ++y) {
    if (y == 80 || y == 96) continue;
    EXPECT_EQ(s.color.pixel(64, y) != 0, y > 80 && y < 96) << y;
  }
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

// Indices of either size, in groups of eight and a tail, at values on both
// sides of 0x8000 and spread too far apart to be transformed as one range,
// draw the same picture as the vertices listed in order.
TEST(RasterCoverage, IndexedDrawsMatchTheVerticesInOrder) {
  struct Case {
    uint32_t triangles;
    uint32_t first;   // index of the first vertex
    uint32_t spread;  // index distance between odd and even triangles' vertices
  };
  const Case kCases[] = {{2, 0, 0}, {7, 32760, 0}, {11, 40000, 0}, {9, 0, 5000}, {6, 32700, 20000}};
  for (const Case& c : kCases) {
    // Overlapping blended triangles in a fan, so their order shows.
    std::vector<ScreenVertex144> listed;
    for (uint32_t t = 0; t < c.triangles; ++t) {
      const float a = 0.5f * static_cast<float>(t);
      const uint32_t color = 0x80000000u | (t * 0x2F1B07u & 0xFFFFFFu);
      listed.push_back({16, 16, 0.5f, 1, color, 0, 0});
      listed.push_back({16 + 15 * std::cos(a), 16 + 15 * std::sin(a), 0.5f, 1, color, 0, 0});
      listed.push_back({16 + 15 * std::cos(a + 1.0f), 16 + 15 * std::sin(a + 1.0f), 0.5f, 1, color, 0, 0});
    }
    const auto blended = [](Scene& s) {
      s.diffuseOnly();
      s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
      s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
      s.draw.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
      s.draw.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
      s.clear(0xFF000000u);
    };
    Scene plain(32, 32);
    blended(plain);
    ASSERT_TRUE(drawScreen(plain, D3DPT_TRIANGLELIST, listed, c.triangles));
    // The vertices of odd triangles move `spread` places on; baseVertexIndex
    // brings the first index back to the buffer's start.
    std::vector<ScreenVertex144> stored(3 * c.triangles + (c.spread > 0 ? c.spread : 0));
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < 3 * c.triangles; ++i) {
      const uint32_t at = i + ((i / 3) % 2 == 1 ? c.spread : 0);
      stored[at] = listed[i];
      indices.push_back(c.first + at);
    }
    const std::vector<uint16_t> shortIndices(indices.begin(), indices.end());
    for (const uint32_t size : {2u, 4u}) {
      Scene s(32, 32);
      blended(s);
      s.draw.fvf = plain.draw.fvf;
      s.draw.primitiveType = D3DPT_TRIANGLELIST;
      s.draw.primitiveCount = c.triangles;
      s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(stored.data()),
                                       stored.size() * sizeof(ScreenVertex144), sizeof(ScreenVertex144)};
      s.draw.indices = size == 2 ? static_cast<const void*>(shortIndices.data()) : indices.data();
      s.draw.indexSize = size;
      s.draw.indexCount = static_cast<uint32_t>(indices.size());
      s.draw.startIndex = 0;
      s.draw.baseVertexIndex = -static_cast<int32_t>(c.first);
      ASSERT_TRUE(rasterDraw(s.draw));
      EXPECT_EQ(s.color.memory, plain.color.memory) << c.triangles << " triangles from " << c.first << ", "
                                                    << size << "-byte indices";
    }
  }
}

}  // namespace
}  // namespace kro
