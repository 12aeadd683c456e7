// Lines: the pixels of lines that cross the target's edges, and lines whose
// ends or transforms hold values no line can be drawn from (NaN, infinities,
// numbers far beyond the guard band), which draw garbage or nothing but
// always finish, without undefined behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "tests/platform/raster/shader_tokens.h"

namespace kro {
namespace {
using namespace rastertest;

constexpr uint32_t kWidth = 64, kHeight = 48;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
using Pixels = std::set<std::pair<int, int>>;

Pixels drawnPixels(const Scene& s) {
  Pixels drawn;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      if (s.color.pixel(static_cast<int>(x), static_cast<int>(y)) != 0) drawn.insert({x, y});
    }
  }
  return drawn;
}

// An independent reference: every step along the major axis from the first
// end's pixel to the last end's (which the last-pixel state adds), the minor
// coordinate rounded at each, and only the pixels inside the target kept.
// Walks the whole line, however much of it lies off the target.
Pixels referenceLine(double x0, double y0, double x1, double y1, bool lastPixel) {
  const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
  const float start = static_cast<float>(xMajor ? x0 : y0), end = static_cast<float>(xMajor ? x1 : y1);
  const float minorStart = static_cast<float>(xMajor ? y0 : x0);
  const float minorDelta = static_cast<float>(xMajor ? y1 - y0 : x1 - x0);
  const long first = std::lround(std::floor(start + 0.5f)), last = std::lround(std::floor(end + 0.5f));
  const long step = end >= start ? 1 : -1;
  Pixels drawn;
  for (long major = first; major != last + (lastPixel ? step : 0); major += step) {
    const float t = (static_cast<float>(major) - start) / (end - start);
    const long minor = std::lround(std::floor(minorStart + minorDelta * t + 0.5f));
    const long x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (x >= 0 && x < static_cast<long>(kWidth) && y >= 0 && y < static_cast<long>(kHeight)) drawn.insert({x, y});
  }
  return drawn;
}

struct Line {
  float x0, y0, x1, y1;
};

TEST(RasterLines, LinesAcrossTheEdgesDrawTheReferencePixels) {
  // Ends on and off the target, thousands of pixels out (inside the guard
  // band, where no clipping moves them), in both directions along both axes,
  // steep and shallow, with ends on pixel centres and halfway between them.
  const Line lines[] = {
      {-100, 5, 200, 5},        {200, 40.5f, -100, 40.5f}, {10, -50, 10, 90},       {30.5f, 90, 30.5f, -50},
      {-3000, -2000, 3000, 2000}, {3000, 2000, -3000, -1960}, {-5, 60, 70, -15},     {63.5f, -0.5f, -0.5f, 47.5f},
      {2, 3, 9000, 4},          {-9000, 20, 60, 21},       {7, -12000, 8, 12000},   {40, 16000, 41.5f, 3},
      {0, 0, 63, 47},           {63, 47, 0, 0},            {12.5f, 7.5f, 50.5f, 30.5f}, {-16000, -16000, 16000, 16000},
  };
  for (const int lanes : {4, 8}) {
    rasterSetLaneLimit(lanes);
    for (const bool lastPixel : {false, true}) {
      for (const Line& l : lines) {
        Scene s(kWidth, kHeight);
        s.diffuseOnly();
        s.clear(0);
        s.draw.renderStates[D3DRS_LASTPIXEL] = lastPixel;
        const std::vector<ScreenVertex144> v = {{l.x0, l.y0, 0.5f, 1, kWhite, 0, 0}, {l.x1, l.y1, 0.5f, 1, kWhite, 0, 0}};
        ASSERT_TRUE(drawScreen(s, D3DPT_LINELIST, v, 1));
        const Pixels expected = referenceLine(l.x0, l.y0, l.x1, l.y1, lastPixel);
        EXPECT_FALSE(expected.empty()) << l.x0 << "," << l.y0;
        EXPECT_EQ(drawnPixels(s), expected) << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1 << " lanes " << lanes
                                            << " last pixel " << lastPixel;
      }
    }
  }
  rasterSetLaneLimit(8);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHostile[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e38f, 3e9f, -3e9f};

// A line list whose first line is damaged and whose second is a clean
// horizontal line across row 40, then the same as a strip: the damaged line
// draws what it may, and the draw finishes with the clean line in place.
void expectDrawFinishes(Scene& s, const std::vector<ScreenVertex144>& damaged, const char* what, float value) {
  const std::vector<ScreenVertex144> clean = {{-20, 40, 0.5f, 1, kWhite, 0, 0}, {90, 40, 0.5f, 1, kWhite, 0, 0}};
  std::vector<ScreenVertex144> list = damaged;
  list.insert(list.end(), clean.begin(), clean.end());
  for (const uint32_t type : {D3DPT_LINELIST, D3DPT_LINESTRIP}) {
    s.clear(0);
    ASSERT_TRUE(drawScreen(s, type, list, type == D3DPT_LINELIST ? 2 : 3)) << what << " " << value;
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
      ASSERT_NE(s.color.pixel(x, 40), 0u) << what << " " << value << " column " << x;
    }
  }
}

TEST(RasterLines, HostileEndsDrawNothingOrGarbageAndFinish) {
  Scene s(kWidth, kHeight);
  s.diffuseOnly();
  s.draw.renderStates[D3DRS_ZENABLE] = 0;
  const char* const coordinates[] = {"first x", "first y", "last x", "last y"};
  for (const float value : kHostile) {
    for (int c = 0; c < 4; ++c) {
      std::vector<ScreenVertex144> line = {{10, 10, 0.5f, 1, kWhite, 0, 0}, {50, 30, 0.5f, 1, kWhite, 0, 0}};
      (c % 2 == 0 ? line[static_cast<size_t>(c / 2)].x : line[static_cast<size_t>(c / 2)].y) = value;
      expectDrawFinishes(s, line, coordinates[c], value);
    }
  }
  // Ends of opposite signs many orders of magnitude apart: clipping at the
  // guard band leaves the moved end far beyond it.
  const Line apart[] = {{3e38f, 10, -3e29f, 20}, {-3e29f, 10, 3e38f, 20}, {10, 3e38f, 20, -3e29f}, {3e38f, 3e38f, -3e29f, -3e29f}};
  for (const Line& l : apart) {
    expectDrawFinishes(s, {{l.x0, l.y0, 0.5f, 1, kWhite, 0, 0}, {l.x1, l.y1, 0.5f, 1, kWhite, 0, 0}}, "ends apart", l.x0);
  }
}

// A line in front of the camera through the fixed-function transforms, then
// through a vs.1.1 program whose position matrix is read from c0..c3.
struct ViewLineVertex {
  float x, y, z;
  uint32_t color;
};

void drawViewLines(Scene& s, uint32_t type) {
  static const ViewLineVertex v[] = {{-0.8f, -0.5f, 3, kWhite},  {0.7f, 0.6f, 4, kWhite},     {0.9f, -0.9f, 2, kWhite},
                                     {0.1f, 0.8f, 5, kWhite},    {-0.3f, 0.2f, 2.5f, kWhite}, {0.55f, -0.35f, 3.5f, kWhite},
                                     {-0.6f, 0.9f, 6, kWhite},   {0.05f, -0.7f, 1.5f, kWhite}};
  constexpr uint32_t kVertices = sizeof(v) / sizeof(v[0]);
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v), sizeof(v), sizeof(ViewLineVertex)};
  s.draw.primitiveType = type;
  s.draw.primitiveCount = type == D3DPT_LINELIST ? kVertices / 2 : kVertices - 1;
  s.clear(0);
  EXPECT_TRUE(rasterDraw(s.draw));
}

TEST(RasterLines, HostileTransformEntriesFinish) {
  float proj[16];
  perspective(proj);
  const ShaderProgram vs = transformColourProgram();
  Scene s(kWidth, kHeight);
  s.diffuseOnly();
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  D3DMATRIX* const matrices[] = {&s.draw.world, &s.draw.view, &s.draw.projection};
  for (const float value : kHostile) {
    for (const uint32_t type : {D3DPT_LINELIST, D3DPT_LINESTRIP}) {
      for (int m = 0; m < 3; ++m) {
        for (int entry = 0; entry < 16; ++entry) {
          std::memcpy(&s.draw.projection, proj, sizeof(proj));
          for (D3DMATRIX* const other : {&s.draw.world, &s.draw.view}) {
            *other = D3DMATRIX{};
            for (int i = 0; i < 4; ++i) other->m[i][i] = 1.0f;
          }
          matrices[m]->m[entry / 4][entry % 4] = value;
          drawViewLines(s, type);
        }
      }
      // The same entries as the program's constants.
      s.draw.vertexShader = &vs;
      for (int entry = 0; entry < 16; ++entry) {
        loadTransposed(s, proj, 0);
        s.vsConstants[static_cast<size_t>(entry)] = value;
        drawViewLines(s, type);
      }
      s.draw.vertexShader = nullptr;
    }
  }
}

}  // namespace
}  // namespace kro
