// Rendering over the thread pool gives the same pixels as one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/platform/raster/shader_tokens.h"

namespace kro {
namespace {
using namespace rastertest;

// A small linear congruential sequence so the scene is the same every run.
struct Sequence {
  uint32_t state = 12345;
  float next() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
  }
};

std::vector<uint8_t> renderScene(int threads) {
  rasterSetThreadCount(threads);
  Scene s(256, 256);
  s.clear(0xFF000000u);
  std::vector<uint32_t> texels(64);
  for (int i = 0; i < 64; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
  const Texture tex(8, 8, texels);
  s.draw.textures[0] = tex.view;
  s.draw.samplerStates[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
  s.draw.samplerStates[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
  s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
  s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  s.draw.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  s.draw.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  s.draw.renderStates[D3DRS_STENCILENABLE] = 1;
  s.draw.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
  s.draw.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
  Sequence r;
  std::vector<ScreenVertex144> v;
  for (int i = 0; i < 3 * 600; ++i) {
    const uint32_t color = (static_cast<uint32_t>(r.next() * 255) << 24) | (static_cast<uint32_t>(r.next() * 0xFFFFFF));
    v.push_back({r.next() * 300 - 20, r.next() * 300 - 20, r.next(), 1, color, r.next() * 4, r.next() * 4});
  }
  EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLELIST, v, 600));
  // A floor of 4,096 triangles in perspective whose first row runs from behind
  // the eye (view z -2) past the near plane: 512 triangles are clipped, and the
  // draw spans two chunks.
  struct FloorVertex {
    float x, y, z;
    uint32_t color;
  };
  std::vector<FloorVertex> floor;
  const int columns = 256, rows = 8;
  const auto at = [&](int i, int j) {
    const uint32_t color = 0xFF000000u | static_cast<uint32_t>(i) << 8 | static_cast<uint32_t>(j * 32);
    return FloorVertex{-16.0f + 32.0f * i / columns, -1.0f, -2.0f + 4.0f * j, color};
  };
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      floor.insert(floor.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  }
  float proj[16];
  perspective(proj);
  std::memcpy(&s.draw.projection, proj, sizeof(proj));
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  s.draw.renderStates[D3DRS_ALPHABLENDENABLE] = 0;
  s.draw.textures[0] = TextureView{};
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(floor.data()), floor.size() * sizeof(FloorVertex),
                                   sizeof(FloorVertex)};
  s.draw.primitiveCount = static_cast<uint32_t>(floor.size() / 3);
  EXPECT_TRUE(rasterDraw(s.draw));
  std::vector<uint8_t> out = s.color.memory;
  out.insert(out.end(), s.depth.memory.begin(), s.depth.memory.end());
  rasterSetThreadCount(0);
  return out;
}

TEST(RasterThreads, SameImageWithOneThreadOrMany) {
  const std::vector<uint8_t> single = renderScene(1);
  EXPECT_EQ(renderScene(8), single);
  EXPECT_EQ(renderScene(3), single);
}

}  // namespace
}  // namespace kro
