// Rendering over the thread pool gives the same pixels as one thread.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/platform/raster/raster_fixture.h"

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
