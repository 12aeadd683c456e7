// Draws through the vs.1.1 and ps.1.4 machines: each pixel-shader instruction
// and modifier, a vertex-shader transform, relative constants, and the
// multipass case where a fixed-function pass and a vs.1.1 pass must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/platform/raster/shader_tokens.h"

namespace kro {
namespace {
using namespace rastertest;

uint32_t r0Token() { return dst(kRegTemp, 0); }

// Runs a ps.1.4 body (after texld r0.. set-up) over a 4 x 4 quad with c0..c3 set, and returns pixel (1, 1).
uint32_t runPixelShaderBody(const std::vector<uint32_t>& body, const float (*constants)[4], uint32_t diffuse,
                            const Texture* texture = nullptr) {
  // The body holds instruction tokens only; the version token and the end token are added here, so
  // a case that brought its own would end up with two.
  std::vector<uint32_t> tokens = {shaderVersionToken(true, 1, 4)};
  tokens.insert(tokens.end(), body.begin(), body.end());
  tokens.push_back(kShaderEndToken);
  const ShaderProgram p = decode(tokens);
  Scene s(4, 4);
  s.clear(0);
  // Each register is four floats, so register i starts at element 4 * i and takes 16 bytes. The
  // caller must pass four rows, even when the body reads fewer. The snapshot already points at
  // this vector's storage, so the values are filled in place; resizing the vector would leave that
  // pointer dangling.
  for (int i = 0; i < 4; ++i) std::memcpy(&s.psConstants[4 * i], constants[i], 16);
  // Without a texture, stage 0 keeps what the scene set up, which is enough for bodies that have
  // no texld.
  if (texture) s.draw.textures[0] = texture->view;
  // The snapshot keeps only the address, so the decoded program has to live until the draw
  // returns.
  s.draw.pixelShader = &p;
  // EXPECT and not ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value. The rectangle spans -0.5 to 3.5 with u and v from 0 to 1, so the pixel read
  // back, (1, 1), has u = v = (1 + 0.5) / 4 = 0.375.
  EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 4, 4, 0.5f, diffuse), 2));
  return s.color.pixel(1, 1);
}

// Takes r, g, b, a and gives the A8R8G8B8 value the target should hold. Components are clamped to
// 0..1 first, so expectations may be written as raw arithmetic: 1.35 becomes 255 and -0.15 becomes
// 0. For example (0.2, 0.4, 0.6, 0.8) gives 51, 102, 153 and 204, packed as 0xCC336699.
uint32_t packShaderColour(const double c[4]) {
  uint32_t out = 0;
  // Bit positions in the order of c: red at 16, green at 8, blue at 0, alpha at 24.
  const int shifts[4] = {16, 8, 0, 24};
  for (int i = 0; i < 4; ++i) {
    const double v = std::min(1.0, std::max(0.0, c[i]));
    out |= static_cast<uint32_t>(std::lround(v * 255.0)) << shifts[i];
  }
  return out;
}

// Runs each body on its own fresh scene and compares one pixel with the arithmetic done by hand.
// The four constants are chosen so that channels differ and selection thresholds are hit exactly,
// which makes a swapped operand or channel change the result.
TEST(RasterPixelShader, EachInstructionAndModifier) {
  // c0 = (0.2, 0.4, 0.6, 0.8), c1 = (0.5, 0.25, 0.75, 1), c2 = (-0.5, 0.5, 0, 0.6), c3 = (0.25, 0.5, 0.75, 1)
  const float c[4][4] = {{0.2f, 0.4f, 0.6f, 0.8f}, {0.5f, 0.25f, 0.75f, 1.0f}, {-0.5f, 0.5f, 0.0f, 0.6f},
                         {0.25f, 0.5f, 0.75f, 1.0f}};
  const uint32_t r0 = dst(kRegTemp, 0);
  const uint32_t c0 = src(kRegConst, 0), c1 = src(kRegConst, 1), c2 = src(kRegConst, 2), c3 = src(kRegConst, 3);
  struct Case {
    const char* what;
    std::vector<uint32_t> body;
    double expected[4];
  };
  // Expected values are r, g, b, a before clamping. The edges are deliberate: cnd takes its second
  // source only above 0.5, so c1.r = 0.5 picks c3.r = 0.25; cmp takes it from zero up, so c2.b = 0
  // picks c0.b = 0.6. lrp is c1 x c0 + (1 - c1) x c3, in red 0.5 x 0.2 + 0.5 x 0.25 = 0.225. In
  // the co-issued pair alpha is the old red 0.25 + 0.6 = 0.85; reading the new red would give 0.8.
  const Case cases[] = {
      {"mov", {op(kOpMov, 2), r0, c0}, {0.2, 0.4, 0.6, 0.8}},
      {"add", {op(kOpAdd, 3), r0, c0, c1}, {0.7, 0.65, 1.35, 1.8}},
      {"sub", {op(kOpSub, 3), r0, c1, c0}, {0.3, -0.15, 0.15, 0.2}},
      {"mul", {op(kOpMul, 3), r0, c0, c1}, {0.1, 0.1, 0.45, 0.8}},
      {"mad", {op(kOpMad, 4), r0, c0, c1, c3}, {0.35, 0.6, 1.2, 1.8}},
      {"lrp", {op(kOpLrp, 4), r0, c1, c0, c3}, {0.225, 0.475, 0.6375, 0.8}},
      {"dp3", {op(kOpDp3, 3), r0, c0, c1}, {0.65, 0.65, 0.65, 0.65}},
      {"dp4", {op(kOpDp4, 3), r0, c0, c1}, {1.45, 1.45, 1.45, 1.45}},
      {"cnd", {op(kOpCnd, 4), r0, c1, c0, c3}, {0.25, 0.5, 0.6, 0.8}},
      {"cmp", {op(kOpCmp, 4), r0, c2, c0, c3}, {0.25, 0.4, 0.6, 0.8}},
      {"nop", {op(kOpNop, 0), op(kOpMov, 2), r0, c3}, {0.25, 0.5, 0.75, 1.0}},
      {"negate then saturate", {op(kOpAdd, 3), dst(kRegTemp, 0, 0xF, 0, true), src(kRegConst, 2, kSrcModNeg), c3},
       {0.75, 0.0, 0.75, 0.4}},
      {"1-", {op(kOpMov, 2), r0, src(kRegConst, 0, kSrcModComp)}, {0.8, 0.6, 0.4, 0.2}},
      {"_bias", {op(kOpMov, 2), r0, src(kRegConst, 1, kSrcModBias)}, {0.0, -0.25, 0.25, 0.5}},
      {"_bx2", {op(kOpMov, 2), r0, src(kRegConst, 3, kSrcModSign)}, {-0.5, 0.0, 0.5, 1.0}},
      {"_x2", {op(kOpMov, 2), r0, src(kRegConst, 0, kSrcModX2)}, {0.4, 0.8, 1.2, 1.6}},
      {"_x2 instruction", {op(kOpMov, 2), dst(kRegTemp, 0, 0xF, 1), c0}, {0.4, 0.8, 1.2, 1.6}},
      {"_x4", {op(kOpMov, 2), dst(kRegTemp, 0, 0xF, 2), c0}, {0.8, 1.6, 2.4, 3.2}},
      {"_x8 then _d8", {op(kOpMov, 2), dst(kRegTemp, 1, 0xF, 3), c3, op(kOpMov, 2), dst(kRegTemp, 0, 0xF, -3),
                        src(kRegTemp, 1)}, {0.25, 0.5, 0.75, 1.0}},
      {"_d2", {op(kOpMov, 2), dst(kRegTemp, 0, 0xF, -1), c0}, {0.1, 0.2, 0.3, 0.4}},
      {"_d4", {op(kOpMov, 2), dst(kRegTemp, 0, 0xF, -2), c3}, {0.0625, 0.125, 0.1875, 0.25}},
      {"replicate .b", {op(kOpMov, 2), r0, src(kRegConst, 0, kSrcModNone, swizzleBits(2, 2, 2, 2))}, {0.6, 0.6, 0.6, 0.6}},
      {"write mask", {op(kOpMov, 2), r0, c3, op(kOpMov, 2), dst(kRegTemp, 0, 0x5), c0}, {0.2, 0.5, 0.6, 1.0}},
      // Registers clamp to 8: (8 x 0.75) x 4 reads back 8, then _d8 gives 1.
      {"range clamp", {op(kOpMov, 2), dst(kRegTemp, 1, 0xF, 3), c3, op(kOpMov, 2), dst(kRegTemp, 1, 0xF, 2),
                       src(kRegTemp, 1), op(kOpMov, 2), dst(kRegTemp, 0, 0xF, -3), src(kRegTemp, 1)},
       {1.0, 1.0, 1.0, 1.0}},
      // Co-issued pair: the alpha half reads r0 before the colour half writes it.
      {"co-issue", {op(kOpMov, 2), r0, c3, op(kOpMov, 2), dst(kRegTemp, 0, 0x7), c0,
                    instrToken(kOpAdd, 3, true), dst(kRegTemp, 0, 0x8), src(kRegTemp, 0, kSrcModNone, swizzleBits(0, 0, 0, 0)), c2},
       {0.2, 0.4, 0.6, 0.85}},
      {"v0 in phase 2", {op(kOpPhase, 0), op(kOpMul, 3), r0, src(kRegInput, 0), c3}, {0.125, 0.25, 0.375, 1.0}},
  };
  for (const Case& k : cases) {
    // Diffuse 0xFF804020 is v0 = (0.502, 0.251, 0.125, 1).
    const uint32_t got = runPixelShaderBody(k.body, c, 0xFF804020u);
    // A copy, since the table is const and one case needs its colour replaced.
    double e[4];
    std::memcpy(e, k.expected, sizeof(e));
    // The table's figures for this case treat the diffuse bytes as round fractions. The exact
    // inputs are 0x80, 0x40 and 0x20 over 255, which times c3 give 32, 32 and 24 in the target.
    // Alpha stays at the table's 1. The match is by name, so renaming the case drops this step.
    if (std::string(k.what) == "v0 in phase 2") {
      e[0] = 0x80 / 255.0 * 0.25;
      e[1] = 0x40 / 255.0 * 0.5;
      e[2] = 0x20 / 255.0 * 0.75;
    }
    // One level of tolerance per channel absorbs rounding in the 8-bit conversion; the wrong
    // choices these cases look for are further apart than that.
    EXPECT_TRUE(nearColor(got, packShaderColour(e), 1)) << k.what << std::hex << ": " << got << " vs " << packShaderColour(e);
  }
}

TEST(RasterPixelShader, ConstantsRangeOverPlusMinusOne) {
  // ps.1.x constant registers hold -1..1, set or defined; only temporaries reach 8.
  const uint32_t mul = op(kOpMul, 3), r0 = dst(kRegTemp, 0), c0 = src(kRegConst, 0), c1 = src(kRegConst, 1);
  struct Case {
    const char* what;
    float c0, c1;
    std::vector<uint32_t> body;
  };
  const float two = 2.0f;
  // In the last case the caller sets c0 to 0 and the program defines it as 2, so 0x40 also proves
  // that the def wins over the set value; otherwise the product would be 0.
  const Case cases[] = {
      {"set above 1", 2.0f, 0.25f, {mul, r0, c0, c1}},
      {"set below -1", -3.0f, -0.25f, {mul, r0, c0, c1}},
      {"defined above 1", 0.0f, 0.25f,
       {op(kOpDef, 5), dst(kRegConst, 0), floatBits(two), floatBits(two), floatBits(two), floatBits(two), mul, r0, c0,
        c1}},
  };
  for (const Case& k : cases) {
    // Registers c2 and c3 stay zero; they are there because the helper copies four rows.
    float c[4][4] = {};
    for (int i = 0; i < 4; ++i) {
      c[0][i] = k.c0;
      c[1][i] = k.c1;
    }
    const uint32_t got = runPixelShaderBody(k.body, c, ~0u);
    EXPECT_TRUE(nearColor(got, 0x40404040u, 1)) << k.what << std::hex << ": " << got;
  }
}

TEST(RasterPixelShader, TextureInstructionsAndBem) {
  const float c[4][4] = {{0.5f, 0.25f, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  std::vector<uint32_t> row(8);
  // Green encodes the texel's index, so the pixel tells which texel was read: texel 3 is
  // 0xFF006000 and texel 7 is 0xFF00E000. The shift binds tighter than the or, so only the index
  // moves into the green byte.
  for (int i = 0; i < 8; ++i) row[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x20) << 8;
  const Texture tex(8, 1, row);
  // texcrd: the interpolated coordinate as a colour. Pixel (1, 1) of a 4-pixel quad with u 0..1: u = 0.375.
  uint32_t got = runPixelShaderBody({op(kOpTexCoord, 2), dst(kRegTemp, 0, 0x7), src(kRegTexture, 0),
                                     op(kOpMov, 2), dst(kRegTemp, 0, 0x8), src(kRegConst, 0)},
                                    c, ~0u);
  // Red and green are both 0.375 x 255, about 96 or 0x60, because v equals u at pixel (1, 1). Blue
  // is the coordinate's third component, zero here, and alpha comes from c0.a, also zero.
  EXPECT_TRUE(nearColor(got, 0x00606000u, 1)) << std::hex << got;
  // texld r0, t0 reads texel floor(0.375 x 8) = 3.
  got = runPixelShaderBody({op(kOpTex, 2), r0Token(), src(kRegTexture, 0)}, c, ~0u, &tex);
  // Compared exactly, unlike the computed colours: the texel should pass from texture to target
  // unchanged.
  EXPECT_EQ(got, row[3]);
  // Phase 2 dependent read: u from r1 = t0 + c0.r (0.875 -> texel 7).
  got = runPixelShaderBody({op(kOpTexCoord, 2), dst(kRegTemp, 1, 0x7), src(kRegTexture, 0), op(kOpAdd, 3),
                            dst(kRegTemp, 1, 0x1), src(kRegTemp, 1), src(kRegConst, 0), op(kOpPhase, 0),
                            op(kOpTex, 2), r0Token(), src(kRegTemp, 1)},
                           c, ~0u, &tex);
  EXPECT_EQ(got, row[7]);
  // bem r0.rg, r1, r2 with stage 0's matrix: r0.r = r1.r + 0.5 x r2.r.
  got = runPixelShaderBody({op(kOpMov, 2), dst(kRegTemp, 1), src(kRegConst, 0), op(kOpMov, 2), dst(kRegTemp, 2),
                            src(kRegConst, 0), op(kOpBem, 3), dst(kRegTemp, 0, 0x3), src(kRegTemp, 1), src(kRegTemp, 2)},
                           c, ~0u);
  // The bump matrix of stage 0 is zero in the default states: r0.rg = r1.rg.
  EXPECT_TRUE(nearColor(got, 0x00804000u, 1)) << std::hex << got;
}

// Both halves share one scene. The first checks that a killed pixel leaves colour and depth alone,
// the second that a program's own depth replaces the interpolated one.
TEST(RasterPixelShader, TexkillAndTexdepth) {
  // texkill drops pixels whose t0 has a negative component: u - 0.5 < 0 on the left half.
  const std::vector<uint32_t> kill = {shaderVersionToken(true, 1, 4),
                                      op(kOpTexCoord, 2), dst(kRegTemp, 1, 0x7), src(kRegTexture, 0),
                                      op(kOpSub, 3), dst(kRegTemp, 1, 0x7), src(kRegTemp, 1), src(kRegConst, 0),
                                      op(kOpTexKill, 1), dst(kRegTemp, 1),
                                      op(kOpMov, 2), dst(kRegTemp, 0), src(kRegConst, 1),
                                      kShaderEndToken};
  const ShaderProgram p = decode(kill);
  Scene s(8, 8);
  s.clear(0);
  const float c0[4] = {0.5f, 0.0f, 0.0f, 0.0f}, c1[4] = {1, 1, 1, 1};
  std::memcpy(&s.psConstants[0], c0, 16);
  std::memcpy(&s.psConstants[4], c1, 16);
  s.draw.pixelShader = &p;
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, ~0u), 2));
  // At pixel x the coordinate is (x + 0.5) / 8, so x = 3 gives 0.4375 - 0.5 = -0.0625 and is
  // killed, while x = 4 gives +0.0625 and stays. On row 4 the other components are not negative,
  // so u alone decides.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(s.color.pixel(x, 4), x < 4 ? 0u : 0xFFFFFFFFu) << x;
  EXPECT_EQ(s.depthAt(1, 4), 0xFFFFFFu);  // killed pixels write no depth
  // texdepth r5: depth = r5.r / r5.g = 0.25 / 1.
  const std::vector<uint32_t> depth = {shaderVersionToken(true, 1, 4),
                                       op(kOpMov, 2), dst(kRegTemp, 5), src(kRegConst, 0),
                                       op(kOpPhase, 0),
                                       op(kOpTexDepth, 1), dst(kRegTemp, 5),
                                       op(kOpMov, 2), dst(kRegTemp, 0), src(kRegConst, 1),
                                       kShaderEndToken};
  const ShaderProgram q = decode(depth);
  const float d0[4] = {0.25f, 1.0f, 0, 0};
  // Only c0 is replaced; c1 keeps the white from the first half, which this program also outputs.
  std::memcpy(&s.psConstants[0], d0, 16);
  s.draw.pixelShader = &q;
  s.clear(0);
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, ~0u), 2));
  // 0.25 of the 24-bit range rounds to 0x400000. The quad lies at z = 0.5, so an interpolated
  // depth would show up as roughly twice that.
  EXPECT_EQ(s.depthAt(3, 3), static_cast<uint32_t>(std::lround(0.25 * 16777215.0)));
}

// Position is v0 through m4x4 with c0 to c3, and the colour is the constant c4. The instruction
// takes the dot product of v0 with one register per output component, so a caller using row-vector
// matrices must load the transpose.
std::vector<uint32_t> transformShader() {
  return {shaderVersionToken(false, 1, 1),
          op(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), dst(kRegInput, 0),
          op(kOpDcl, 2), dclToken(D3DDECLUSAGE_COLOR, 0), dst(kRegInput, 1),
          op(kOpM4x4, 3), dst(kRegRastOut, kRastOutPosition), src(kRegInput, 0), src(kRegConst, 0),
          op(kOpMov, 2), dst(kRegAttrOut, 0), src(kRegConst, 4),
          kShaderEndToken};
}

// The layout must match D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats, then the packed colour, with no
// padding.
struct MeshVertex {
  float x, y, z;
  uint32_t color;
};

// A bumpy grid of triangles seen in perspective: many shared edges, many depths.
std::vector<MeshVertex> makeMesh() {
  std::vector<MeshVertex> v;
  const int n = 12;
  auto height = [](int i, int j) { return 0.3f * std::sin(i * 0.9f) * std::cos(j * 0.7f); };
  // Corners are computed from the grid indices alone, so triangles that share a corner get
  // bit-identical positions.
  auto at = [&](int i, int j) {
    return MeshVertex{-1.0f + 2.0f * i / n, -1.0f + 2.0f * j / n, 1.6f + height(i, j), 0xFFFFFFFFu};
  };
  // 12 x 12 cells of two triangles give 288 triangles, or 864 vertices without indices. Each cell
  // is split along its a-c diagonal.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const MeshVertex a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      v.insert(v.end(), {a, d, c, a, c, b});
    }
  }
  return v;
}

// The first pass draws the mesh white and fills the depth buffer; the second draws it green and
// must pass the depth test on the same pixels. A vertex-shader depth even slightly greater than
// the fixed-function one fails the test and leaves a white pixel, so the two transforms have to
// agree in rounding, not just roughly.
TEST(RasterVertexShader, TransformMatchesTheFixedFunctionPathInMultipass) {
  const std::vector<MeshVertex> mesh = makeMesh();
  Scene s(128, 128);
  s.diffuseOnly();
  s.clear(0);
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
  // Row-vector matrices, with the translation in elements 12 to 14. World and view together move
  // the mesh by 0.5 in z, to between about 1.8 and 2.4.
  float world[16] = {0.8f, 0.1f, 0, 0, -0.1f, 0.8f, 0, 0, 0, 0, 1, 0, 0.05f, -0.02f, 0.3f, 1};
  float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.2f, 1};
  float proj[16];
  perspective(proj);
  std::memcpy(&s.draw.world, world, 64);
  std::memcpy(&s.draw.view, view, 64);
  std::memcpy(&s.draw.projection, proj, 64);
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size() * sizeof(MeshVertex),
                                   sizeof(MeshVertex)};
  s.draw.primitiveType = D3DPT_TRIANGLELIST;
  s.draw.primitiveCount = static_cast<uint32_t>(mesh.size() / 3);
  ASSERT_TRUE(rasterDraw(s.draw));
  // Second pass: the same mesh through vs.1.1 with (world x view) x projection, LESSEQUAL, no depth write.
  float wv[16], wvp[16];
  // The order of the products matters: multiplying view by projection first is equal in algebra
  // but rounds differently in floats, and this test is sensitive to such differences.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      wv[4 * i + j] = world[4 * i] * view[j] + world[4 * i + 1] * view[4 + j] + world[4 * i + 2] * view[8 + j] +
                      world[4 * i + 3] * view[12 + j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      wvp[4 * i + j] = wv[4 * i] * proj[j] + wv[4 * i + 1] * proj[4 + j] + wv[4 * i + 2] * proj[8 + j] +
                       wv[4 * i + 3] * proj[12 + j];
    }
  }
  loadTransposed(s, wvp, 0);
  const float green[4] = {0, 1, 0, 1};
  // Element 16 is the start of c4, the colour register of transformShader.
  std::memcpy(&s.vsConstants[16], green, 16);
  const ShaderProgram vs = decode(transformShader());
  s.draw.vertexShader = &vs;
  // With depth writes off, the buffer must come out of the second pass byte for byte as the first
  // left it, which the last check confirms.
  s.draw.renderStates[D3DRS_ZWRITEENABLE] = 0;
  const std::vector<uint8_t> depthBefore = s.depth.memory;
  ASSERT_TRUE(rasterDraw(s.draw));
  int covered = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const uint32_t p = s.color.pixel(x, y);
      // Zero is the cleared background. Both passes write opaque colours, so a nonzero pixel was
      // drawn by at least one of them.
      if (p == 0) continue;
      ++covered;
      ASSERT_EQ(p, 0xFF00FF00u) << "pixel missed by the second pass at " << x << "," << y;
    }
  }
  // Requires more than 2048 drawn pixels, so that a blank picture cannot pass by skipping the
  // loop's check throughout.
  EXPECT_GT(covered, 128 * 128 / 8);
  EXPECT_EQ(s.depth.memory, depthBefore);
}

TEST(RasterVertexShader, RelativeConstantsAndScalarInstructions) {
  // oPos from v0; oD0 = c[a0.x + 10] where a0.x = floor(v1.x); reads past the file give zero.
  const std::vector<uint32_t> tokens = {
      shaderVersionToken(false, 1, 1),
      op(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), dst(kRegInput, 0),
      op(kOpDcl, 2), dclToken(D3DDECLUSAGE_TEXCOORD, 0), dst(kRegInput, 1),
      op(kOpMov, 2), dst(kRegRastOut, 0), src(kRegInput, 0),
      op(kOpMov, 2), dst(kRegAddr, 0, 0x1), src(kRegInput, 1, kSrcModNone, swizzleBits(0, 0, 0, 0)),
      op(kOpMov, 2), dst(kRegAttrOut, 0), src(kRegConst, 10) | kParamRelative,
      // oD1.x = rcp(4) = 0.25 (specular, added by the fixed stages)
      op(kOpRcp, 2), dst(kRegAttrOut, 1, 0x1), src(kRegConst, 5, kSrcModNone, swizzleBits(3, 3, 3, 3)),
      kShaderEndToken};
  const ShaderProgram vs = decode(tokens);
  struct V {
    float x, y, z, u, v;
  };
  // 1.7 floors to 1 and selects c11. 300 and -20 lead to registers 310 and -10, on either side of
  // the 256 that the scene provides.
  for (const float index : {1.7f, 300.0f, -20.0f}) {
    Scene s(4, 4);
    s.diffuseOnly();
    s.clear(0);
    s.draw.renderStates[D3DRS_SPECULARENABLE] = 1;
    const float col[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::memcpy(&s.vsConstants[4 * 11], col, 16);
    // This is c5.w, the component that the rcp instruction replicates.
    s.vsConstants[4 * 5 + 3] = 4.0f;
    // The index sits in u and is equal at the six vertices, so the colour is constant over the
    // quad. Positions are already in clip space, and the triangles run clockwise on screen to
    // survive the default culling.
    const std::vector<V> v = {{-1, 1, 0.5f, index, 0}, {1, 1, 0.5f, index, 0}, {1, -1, 0.5f, index, 0},
                              {-1, 1, 0.5f, index, 0}, {1, -1, 0.5f, index, 0}, {-1, -1, 0.5f, index, 0}};
    s.draw.fvf = D3DFVF_XYZ | D3DFVF_TEX1;
    s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(V), sizeof(V)};
    s.draw.primitiveType = D3DPT_TRIANGLELIST;
    s.draw.primitiveCount = 2;
    s.draw.vertexShader = &vs;
    ASSERT_TRUE(rasterDraw(s.draw));
    // Index 1.7 gives c11's opaque blue plus the specular red 0.25, or 0x40. The other two read a
    // zero colour, alpha included, so only the specular red remains.
    const uint32_t expected = index == 1.7f ? 0xFF4000FFu : 0x00400000u;
    EXPECT_EQ(s.color.pixel(1, 1), expected) << index;
  }
}

TEST(RasterVertexShader, TextureSetsTheProgramDoesNotWriteRead0001) {
  // The program writes oT0 only; stage 1 samples set 1, which reads (0, 0, 0, 1):
  // texel (0, 0) of its texture on every pixel. A fixed-function draw whose set 1
  // points at texel (1, 1) goes first, so a value left from it would show.
  const std::vector<uint32_t> tokens = {shaderVersionToken(false, 1, 1),
                                        op(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), dst(kRegInput, 0),
                                        op(kOpDcl, 2), dclToken(D3DDECLUSAGE_TEXCOORD, 0), dst(kRegInput, 1),
                                        op(kOpMov, 2), dst(kRegRastOut, kRastOutPosition), src(kRegInput, 0),
                                        op(kOpMov, 2), dst(kRegTexCrdOut, 0), src(kRegInput, 1),
                                        kShaderEndToken};
  const ShaderProgram vs = decode(tokens);
  const Texture white(1, 1, {0xFFFFFFFFu});
  // Texels are stored row by row: the first is (0, 0) and the last (1, 1). Four distinct colours
  // make it plain which one a draw sampled.
  const Texture second(2, 2, {0xFF804020u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF00FFu});
  struct V {
    float x, y, z, u0, v0, u1, v1;
  };
  // Set 1 is 0.75 in both directions at the six vertices, and 0.75 x 2 = 1.5 falls in texel 1 on
  // each axis.
  const std::vector<V> v = {{-1, 1, 0.5f, 0, 0, 0.75f, 0.75f}, {1, 1, 0.5f, 1, 0, 0.75f, 0.75f},
                            {1, -1, 0.5f, 1, 1, 0.75f, 0.75f}, {-1, 1, 0.5f, 0, 0, 0.75f, 0.75f},
                            {1, -1, 0.5f, 1, 1, 0.75f, 0.75f}, {-1, -1, 0.5f, 0, 1, 0.75f, 0.75f}};
  Scene s(32, 32);
  s.draw.textures[0] = white.view;
  s.draw.textures[1] = second.view;
  // Stage 0 passes on its white texture, so the modulate in stage 1 leaves the second texture's
  // colour as it is.
  s.draw.stageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  s.draw.stageStates[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  s.draw.stageStates[1][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  s.draw.stageStates[1][D3DTSS_COLORARG2] = D3DTA_CURRENT;
  s.draw.stageStates[1][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
  s.draw.stageStates[1][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  s.draw.stageStates[1][D3DTSS_TEXCOORDINDEX] = 1;
  // The scene is not cleared here and its depth memory starts at zero, so with the depth test on,
  // a quad at z = 0.5 would be rejected.
  s.draw.renderStates[D3DRS_ZENABLE] = 0;
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_TEX2;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(V), sizeof(V)};
  s.draw.primitiveType = D3DPT_TRIANGLELIST;
  s.draw.primitiveCount = 2;
  std::vector<uint8_t> first;
  // The second round also covers the switch from the vertex shader back to the fixed-function
  // path, and its final picture must equal the first round's.
  for (int draw = 0; draw < 2; ++draw) {
    s.draw.vertexShader = nullptr;
    ASSERT_TRUE(rasterDraw(s.draw));
    // Confirms that the fixed-function draw really used set 1; without that, the shader draw that
    // follows would have no leftover value to expose.
    ASSERT_EQ(s.color.pixel(5, 5), 0xFFFF00FFu);  // texel (1, 1)
    s.draw.vertexShader = &vs;
    ASSERT_TRUE(rasterDraw(s.draw));
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) ASSERT_EQ(s.color.pixel(x, y), 0xFF804020u) << x << "," << y;
    }
    if (draw == 0) {
      first = s.color.memory;
    } else {
      EXPECT_EQ(s.color.memory, first);
    }
  }
}

}  // namespace
}  // namespace kro
