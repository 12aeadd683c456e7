// The glow's combine pass through its own pair loop gives the general shader
// path's bytes: full targets and odd rectangles, shrinks from none to half
// the texture, clamped and wrapped reads, screen and scaled 1/w, targets
// blank and drawn over, at one thread and several.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/raster/screen_quad_combine.h"
#include "tests/platform/raster/raster_fixture.h"
#include "tests/platform/raster/screen_quad_draws.h"

namespace kro {
namespace {
using namespace rastertest;
using namespace screenquads;

constexpr uint32_t kQuadTargetWidth = 200, kQuadTargetHeight = 150;

struct CombineCase {
  const char* name;
  float x, y, w, h;
  float spread;  // pass i of n shrinks the reads by (i + 1) * spread / n
  int passes;
  uint32_t color;
  uint32_t address;
  float rhw;
  bool drawnOver;  // the target holds a pattern before the passes
};

const CombineCase kCombineCases[] = {
    {"whole target, blur of eight", 0, 0, kQuadTargetWidth, kQuadTargetHeight, 0.2f, 8, 0xFF2D2D2Du, D3DTADDRESS_CLAMP,
     2.0f / 101.0f, true},
    {"no shrink, wrapped", 0, 0, kQuadTargetWidth, kQuadTargetHeight, 0.0f, 1, 0xFF808080u, D3DTADDRESS_WRAP, 1.0f,
     false},
    {"half the texture", 0, 0, kQuadTargetWidth, kQuadTargetHeight, 0.5f, 1, 0x80FF4010u, D3DTADDRESS_CLAMP, 1.0f,
     true},
    {"odd edges", 3.25f, 5.5f, 137.3f, 91.7f, 0.3f, 3, 0xFF20A0FFu, D3DTADDRESS_WRAP, 0.37f, true},
    {"partly off the target", -10.5f, -7.25f, 260.0f, 170.0f, 0.1f, 2, 0xFFFFFFFFu, D3DTADDRESS_CLAMP, 0.5f, false},
    {"one column", 17.5f, 2.0f, 1.0f, 80.0f, 0.05f, 1, 0xFF404040u, D3DTADDRESS_WRAP, 1.0f, true},
};

// A one-level texture of scrambled texels, alpha included.
Texture scrambledTexture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
  uint32_t state = 99;
  for (uint32_t& t : texels) {
    state = state * 1664525u + 1013904223u;
    t = state;
  }
  return Texture(w, h, std::move(texels));
}

std::vector<uint8_t> drawPasses(const CombineCase& c, const ShaderProgram& program, const Texture& source,
                                bool ownPath) {
  Scene s(kQuadTargetWidth, kQuadTargetHeight);
  s.clear(0);
  if (c.drawnOver) {
    for (uint32_t y = 0; y < kQuadTargetHeight; ++y) {
      for (uint32_t x = 0; x < kQuadTargetWidth; ++x) s.color.setPixel(x, y, 0x01234567u * (x + 7 * y));
    }
  }
  s.draw.screenQuadPaths = ownPath;
  for (int i = 0; i < c.passes; ++i) {
    const float shrink = static_cast<float>(i + 1) * c.spread / static_cast<float>(c.passes);
    const std::vector<CombineVertex> fan = combineQuad(c.x, c.y, c.w, c.h, shrink, c.color, c.rhw);
    EXPECT_TRUE(drawCombine(s.draw, program, source.view, c.address, fan));
  }
  return s.color.memory;
}

TEST(ScreenQuadCombine, RecognisesTheCombineProgramOnly) {
  ShaderProgram program;
  ASSERT_TRUE(combineProgram(program));
  EXPECT_TRUE(isCombinePlan(program.pixelPlan));
  // Weighted by the specular colour, or with a saturated sum: another program.
  for (const char* text : {"ps.1.4\ntexld r0,t0\ntexld r1,t1\ntexld "
                           "r2,t2\ntexld r3,t3\nmul r0.rgb,r0,v1\n"
                           "mad r0.rgb,r1,v1,r0\nmad r0.rgb,r2,v1,r0\nmad "
                           "r0.rgb,r3,v1,r0\nmov r0.a,c0.r\n",
                           "ps.1.4\ntexld r0,t0\ntexld r1,t1\ntexld "
                           "r2,t2\ntexld r3,t3\nmul r0.rgb,r0,v0\n"
                           "mad r0.rgb,r1,v0,r0\nmad r0.rgb,r2,v0,r0\nmad_sat "
                           "r0.rgb,r3,v0,r0\nmov r0.a,c0.r\n"}) {
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, nullptr),
              D3D_OK);
    ShaderProgram other;
    ASSERT_TRUE(decodeShader(static_cast<const uint32_t*>(code->GetBufferPointer()),
                             code->GetBufferSize() / sizeof(uint32_t), other));
    code->Release();
    EXPECT_FALSE(isCombinePlan(other.pixelPlan)) << text;
  }
}

// Named for the threaded runs: the sanitizer pass of the thread tests picks it
// up.
TEST(RasterThreadsScreenQuad, CombineGivesTheShaderPathsBytes) {
  ShaderProgram program;
  ASSERT_TRUE(combineProgram(program));
  const Texture source = scrambledTexture(64, 32);
  for (const CombineCase& c : kCombineCases) {
    rasterSetThreadCount(1);
    const std::vector<uint8_t> general = drawPasses(c, program, source, false);
    for (const int threads : {1, 2, 8}) {
      rasterSetThreadCount(threads);
      EXPECT_EQ(drawPasses(c, program, source, true), general) << c.name << " at " << threads << " threads";
    }
  }
  rasterSetThreadCount(0);
}

}  // namespace
}  // namespace kro
