// The ps.1.4 machine run straight on one quad: the orders a program's plan
// must keep (co-issued pairs writing the same register, temporaries read
// before they are written) and texcrd's projection.
#include "platform/d3d9/shader/pixel_machine.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/raster/shader_tokens.h"

namespace kro {
namespace {
using namespace rastertest;

// r0 after running body (ps.1.4 tokens between the version and the end)
// with c0 and c1 set, t0 = (0.5, 0.25, 2, 4) and v0 = (0.1, 0.2, 0.3, 0.4)
// on every lane; lane 0 of each component.
std::vector<float> runQuadBody(const std::vector<uint32_t>& body) {
  std::vector<uint32_t> tokens = {shaderVersionToken(true, 1, 4)};
  tokens.insert(tokens.end(), body.begin(), body.end());
  tokens.push_back(kShaderEndToken);
  const ShaderProgram p = decode(tokens);
  const float constants[kPixelShaderConstantCount][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {-0.5f, 0.125f, 0.0f, 0.5f}};
  const float bump[kPixelShaderTextureCount][4] = {};
  SamplerSetup samplers[kPixelShaderTextureCount];
  PixelShaderDraw draw;
  preparePixelShaderDraw(constants, bump, samplers, 8.0f, draw);
  const Lanes t0[4] = {splat(0.5f), splat(0.25f), splat(2.0f), splat(4.0f)};
  const Lanes v0[4] = {splat(0.1f), splat(0.2f), splat(0.3f), splat(0.4f)};
  PixelShaderQuad q = {};
  q.texture[0] = t0;
  q.color[0] = v0;
  runPixelShader(p, draw, q);
  return {lane(q.result.c[0], 0), lane(q.result.c[1], 0), lane(q.result.c[2], 0), lane(q.result.c[3], 0)};
}

TEST(PixelMachine, KeepsTheProgramsOrder) {
  const uint32_t c0 = src(kRegConst, 0), c1 = src(kRegConst, 1), v0 = src(kRegInput, 0);
  struct Case {
    const char* what;
    std::vector<uint32_t> body;
    std::vector<float> expected;
  };
  const Case cases[] = {
      // Both halves of a pair write r0.a: the partner's value stays, as if
      // the first had written before it.
      {"pair writing one component twice",
       {op(kOpMov, 2), dst(kRegTemp, 0), c0, instrToken(kOpMov, 2, true), dst(kRegTemp, 0, 0x8), c1},
       {0.25f, 0.5f, 0.75f, 0.5f}},
      // The partner reads r0 as it was before the pair: zero, never written.
      {"partner reads before the first writes",
       {op(kOpMov, 2), dst(kRegTemp, 0, 0x7), c0, instrToken(kOpAdd, 3, true), dst(kRegTemp, 0, 0x8),
        src(kRegTemp, 0, kSrcModNone, swizzleBits(0, 0, 0, 0)), c1},
       {0.25f, 0.5f, 0.75f, 0.5f}},
      // A pair and then a third instruction reading both halves.
      {"after the pair both halves are in place",
       {op(kOpMov, 2), dst(kRegTemp, 1, 0x7), v0, instrToken(kOpMov, 2, true), dst(kRegTemp, 1, 0x8), c0,
        op(kOpAdd, 3), dst(kRegTemp, 0), src(kRegTemp, 1), c1},
       {0.1f - 0.5f, 0.2f + 0.125f, 0.3f, 1.5f}},
      {"temporary never written reads zero", {op(kOpAdd, 3), dst(kRegTemp, 0), src(kRegTemp, 3), c0},
       {0.25f, 0.5f, 0.75f, 1.0f}},
      {"temporary partly written", {op(kOpMov, 2), dst(kRegTemp, 2, 0x1), c0, op(kOpMov, 2), dst(kRegTemp, 0), src(kRegTemp, 2)},
       {0.25f, 0.0f, 0.0f, 0.0f}},
      {"r0 never written", {op(kOpMov, 2), dst(kRegTemp, 1), c0}, {0.0f, 0.0f, 0.0f, 0.0f}},
      {"texcrd", {op(kOpTexCoord, 2), dst(kRegTemp, 0, 0x7), src(kRegTexture, 0)}, {0.5f, 0.25f, 2.0f, 0.0f}},
      {"texcrd _dz", {op(kOpTexCoord, 2), dst(kRegTemp, 0, 0x7), src(kRegTexture, 0, kSrcModDz)},
       {0.25f, 0.125f, 2.0f, 0.0f}},
      {"texcrd _dw", {op(kOpTexCoord, 2), dst(kRegTemp, 0, 0x7), src(kRegTexture, 0, kSrcModDw)},
       {0.125f, 0.0625f, 2.0f, 0.0f}},
  };
  for (const Case& k : cases) {
    const std::vector<float> got = runQuadBody(k.body);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], k.expected[i]) << k.what << " component " << i;
  }
}

}  // namespace
}  // namespace kro
