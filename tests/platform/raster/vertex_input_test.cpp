// Vertex elements read out of the bound streams, and the fixed-function
// set-up a run of draws keeps while the blocks it reads keep their versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/raster/vertex_input.h"
#include "tests/platform/raster/raster_fixture.h"

namespace kro {
namespace {
using namespace rastertest;

TEST(VertexInput, ElementsReadOnlyWhatLiesInsideTheirStream) {
  // Four floats 1, 2, 3, 4 at bytes 0, 4, ... of a 32-byte stream: float k holds k + 1.
  std::vector<float> floats(8);
  for (size_t k = 0; k < floats.size(); ++k) floats[k] = static_cast<float>(k + 1);
  DrawSnapshot d;
  d.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(floats.data()), 32, 8};
  d.streams[1] = RasterStream{reinterpret_cast<const uint8_t*>(floats.data()), 32, 0};  // one vertex for all
  struct Case {
    uint32_t stream, offset;
    uint64_t vertex;
    float x, y;  // (0, 0) with w = 1 when nothing is read
    bool read;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 2, true},
      {0, 0, 3, 7, 8, true},   // the stream's last vertex
      {0, 0, 4, 0, 0, false},  // one past it
      {0, 8, 2, 7, 8, true},   // an element past the stride reads the next vertex's bytes
      {0, 8, 3, 0, 0, false},
      // A negative vertex number: past every stream's end, however the product wraps.
      {0, 8, UINT64_MAX / 2, 0, 0, false},
      {1, 8, 1000000, 3, 4, true},
      {1, 28, 0, 0, 0, false},  // an element that does not fit even once
  };
  for (const Case& c : cases) {
    const VertexInputElement e{c.stream, c.offset, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0};
    float out[4] = {-1, -1, -1, -1};
    fetchVertexElement(bindVertexElement(d, &e), c.vertex, out);
    const float expected[4] = {c.x, c.y, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out[i], expected[i]) << "offset " << c.offset << " vertex " << c.vertex << " component " << i;
    }
  }
  float out[4] = {-1, -1, -1, -1};
  fetchVertexElement(bindVertexElement(d, nullptr), 0, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST(VertexInput, ElementTypesDecodeToFourFloats) {
  const float floats[4] = {1.5f, -2.0f, 3.25f, 0.5f};
  const uint8_t color[4] = {0x10, 0x80, 0xFF, 0x40};  // b, g, r, a
  struct Case {
    uint32_t type;
    const void* bytes;
    size_t size;
    float expected[4];
  };
  const Case cases[] = {
      {D3DDECLTYPE_FLOAT1, floats, sizeof(floats), {1.5f, 0.0f, 0.0f, 1.0f}},
      {D3DDECLTYPE_FLOAT2, floats, sizeof(floats), {1.5f, -2.0f, 0.0f, 1.0f}},
      {D3DDECLTYPE_FLOAT3, floats, sizeof(floats), {1.5f, -2.0f, 3.25f, 1.0f}},
      {D3DDECLTYPE_FLOAT4, floats, sizeof(floats), {1.5f, -2.0f, 3.25f, 0.5f}},
      {D3DDECLTYPE_D3DCOLOR, color, sizeof(color), {0xFF / 255.0f, 0x80 / 255.0f, 0x10 / 255.0f, 0x40 / 255.0f}},
      {D3DDECLTYPE_UBYTE4N, color, sizeof(color), {0x10 / 255.0f, 0x80 / 255.0f, 0xFF / 255.0f, 0x40 / 255.0f}},
  };
  for (const Case& c : cases) {
    DrawSnapshot d;
    d.streams[0] = RasterStream{static_cast<const uint8_t*>(c.bytes), c.size, 16};
    const VertexInputElement e{0, 0, c.type, D3DDECLUSAGE_TEXCOORD, 0};
    float out[4] = {-1, -1, -1, -1};
    fetchVertexElement(bindVertexElement(d, &e), 0, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << "type " << c.type << " component " << i;
  }
}

struct LitCorner {
  float x, y, z, nx, ny, nz;
  uint32_t color;
};

// A triangle a quarter of the target wide below and right of (x, y), normals towards -z.
std::vector<LitCorner> smallTriangle(float x, float y, uint32_t color) {
  return {{x, y, 0.5f, 0, 0, -1, color}, {x + 0.5f, y, 0.5f, 0, 0, -1, color},
          {x + 0.5f, y - 0.5f, 0.5f, 0, 0, -1, color}};
}

// Seven lit and pre-transformed draws, changing their vertices, transforms,
// lights and layout between them; `versioned` numbers the changed blocks as
// the device does, so the rasteriser may keep its set-ups between draws.
std::vector<uint8_t> drawChangingStates(bool versioned) {
  Scene s(16, 16);
  s.diffuseOnly();
  s.clear(0);
  DrawSnapshot& d = s.draw;
  SnapshotVersions& v = d.versions;
  if (versioned) v = SnapshotVersions{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  d.renderStates[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  d.material.Ambient = {1, 1, 1, 1};
  D3DLIGHT9& l = d.lights[0];
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {0.9f, 0.6f, 0.3f, 1.0f};
  l.Direction = {0.0f, 0.0f, 1.0f};
  d.lightCount = 1;
  const auto draw = [&d](const std::vector<LitCorner>& corners) {
    d.fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
    d.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(corners.data()), corners.size() * sizeof(LitCorner),
                                sizeof(LitCorner)};
    d.primitiveType = D3DPT_TRIANGLELIST;
    d.primitiveCount = 1;
    EXPECT_TRUE(rasterDraw(d));
  };
  draw(smallTriangle(-1.0f, 1.0f, 0xFFFFFFFFu));
  draw(smallTriangle(-0.5f, 1.0f, 0xFF80FF80u));  // other vertices, nothing else changed
  // Down by a quarter of the target: a new transform.
  d.world.m[3][1] = -0.5f;
  v.transforms += versioned;
  draw(smallTriangle(0.0f, 1.0f, 0xFF8080FFu));
  // A bluer light, turned.
  l.Diffuse = {0.3f, 0.3f, 0.9f, 1.0f};
  l.Direction = {0.0f, 0.6f, 0.8f};
  v.lights += versioned;
  draw(smallTriangle(0.5f, 1.0f, 0xFFFFFFFFu));
  // The ambient level raised.
  d.renderStates[D3DRS_AMBIENT] = 0xFF202020u;
  v.renderStates += versioned;
  draw(smallTriangle(0.5f, 0.5f, 0xFFFFFFFFu));
  // Pre-transformed corners of a small rectangle: another layout.
  const std::vector<ScreenVertex144> rect = screenRect(2, 10, 6, 14, 0.25f, 0xFFC08040u);
  v.layout += versioned;
  EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, rect, 2));
  // Lit again, with the first layout back.
  v.layout += versioned;
  draw(smallTriangle(-1.0f, 0.0f, 0xFF404040u));
  return s.color.memory;
}

TEST(RasterVertexStage, KeptFixedFunctionSetUpDrawsWhatAFreshOneDraws) {
  const std::vector<uint8_t> kept = drawChangingStates(true);
  EXPECT_EQ(kept, drawChangingStates(false));
  // Every draw left pixels of its own colour beside the background: the
  // comparison covers them all.
  std::vector<uint32_t> colors;
  for (size_t i = 0; i < kept.size(); i += 4) {
    uint32_t c = 0;
    std::memcpy(&c, &kept[i], 4);
    if (std::find(colors.begin(), colors.end(), c) == colors.end()) colors.push_back(c);
  }
  EXPECT_EQ(colors.size(), 8u);
}

}  // namespace
}  // namespace kro
