// The fixed-function pipeline: texture-stage operations, transforms, lighting,
// tweening, flat and Gouraud shading, and lines.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/raster/raster_fixture.h"

namespace kro {
namespace {
using namespace rastertest;

// Channel order is red, green, blue, alpha in c[0] to c[3], which is why the shifts run 16, 8, 0,
// 24. Each channel is clamped to 0..1 and rounded to the nearest of 255 steps, so 0.5 becomes
// 127.5 and then 0x80.
uint32_t pack(const double c[4]) {
  uint32_t out = 0;
  const int shifts[4] = {16, 8, 0, 24};
  for (int i = 0; i < 4; ++i) {
    // The clamp has to come before the shift: expected values such as a1 - a2 or 4 * a1 * a2 leave
    // 0..1, and an unclamped one would spill into the neighbouring channels of the packed word.
    const double v = std::min(1.0, std::max(0.0, c[i]));
    out |= static_cast<uint32_t>(std::lround(v * 255.0)) << shifts[i];
  }
  return out;
}

// The inverse of pack, with the same channel order, so index 3 is alpha in both. The blend
// formulas below rely on that when they read d[3] and t[3].
void unpack(uint32_t argb, double c[4]) {
  c[0] = channelOf(argb, 16) / 255.0;
  c[1] = channelOf(argb, 8) / 255.0;
  c[2] = channelOf(argb, 0) / 255.0;
  c[3] = channelOf(argb, 24) / 255.0;
}

// Each operation is drawn as a full-target rectangle and compared with its formula evaluated in
// doubles, once with a texture bound and once without.
TEST(RasterFixedFunction, EveryStageOperation) {
  // Every channel differs between the three colours, so a swapped argument or channel shows up.
  // For MODULATE the red result is 0x60/255 x 0xC0/255 = 0.283, which packs to 0x48.
  const uint32_t diffuse = 0x80C04020u, texel = 0x40608090u, factor = 0xC0204060u;
  double d[4], t[4], f[4];
  unpack(diffuse, d);
  unpack(texel, t);
  unpack(factor, f);
  struct Case {
    uint32_t op;
    // A plain function pointer, which the lambdas can convert to because they capture nothing. The
    // whole diffuse and texture colours are therefore passed in, for the operations that weigh all
    // channels by one alpha.
    double (*expected)(double a1, double a2, double a0, int channel, const double* d, const double* t);
  };
  // Arguments: arg1 TEXTURE, arg2 DIFFUSE, arg0 TFACTOR; colour and alpha use the same operation.
  const Case cases[] = {
      {D3DTOP_SELECTARG1, [](double a1, double, double, int, const double*, const double*) { return a1; }},
      {D3DTOP_SELECTARG2, [](double, double a2, double, int, const double*, const double*) { return a2; }},
      {D3DTOP_MODULATE, [](double a1, double a2, double, int, const double*, const double*) { return a1 * a2; }},
      {D3DTOP_MODULATE2X, [](double a1, double a2, double, int, const double*, const double*) { return 2 * a1 * a2; }},
      {D3DTOP_MODULATE4X, [](double a1, double a2, double, int, const double*, const double*) { return 4 * a1 * a2; }},
      {D3DTOP_ADD, [](double a1, double a2, double, int, const double*, const double*) { return a1 + a2; }},
      {D3DTOP_ADDSIGNED, [](double a1, double a2, double, int, const double*, const double*) { return a1 + a2 - 0.5; }},
      {D3DTOP_ADDSIGNED2X,
       [](double a1, double a2, double, int, const double*, const double*) { return 2 * (a1 + a2 - 0.5); }},
      {D3DTOP_SUBTRACT, [](double a1, double a2, double, int, const double*, const double*) { return a1 - a2; }},
      {D3DTOP_ADDSMOOTH, [](double a1, double a2, double, int, const double*, const double*) { return a1 + a2 - a1 * a2; }},
      {D3DTOP_BLENDDIFFUSEALPHA,
       [](double a1, double a2, double, int, const double* d, const double*) { return a1 * d[3] + a2 * (1 - d[3]); }},
      {D3DTOP_BLENDTEXTUREALPHA,
       [](double a1, double a2, double, int, const double*, const double* t) { return a1 * t[3] + a2 * (1 - t[3]); }},
      {D3DTOP_BLENDCURRENTALPHA,
       [](double a1, double a2, double, int, const double* d, const double*) { return a1 * d[3] + a2 * (1 - d[3]); }},
      {D3DTOP_BLENDTEXTUREALPHAPM,
       [](double a1, double a2, double, int, const double*, const double* t) { return a1 + a2 * (1 - t[3]); }},
      {D3DTOP_MULTIPLYADD, [](double a1, double a2, double a0, int, const double*, const double*) { return a0 + a1 * a2; }},
      {D3DTOP_LERP, [](double a1, double a2, double a0, int, const double*, const double*) { return a0 * a1 + (1 - a0) * a2; }},
  };
  // A single texel gives every pixel of the rectangle the same texture argument, so one pixel is
  // enough to check.
  const Texture tex(1, 1, {texel});
  // A stage with no texture bound reads its texture argument as opaque white.
  const double white[4] = {1, 1, 1, 1};
  for (const bool bound : {true, false}) {
    // The expected values follow the same rule as the draw: with white, BLENDTEXTUREALPHA has t[3]
    // = 1 and reduces to arg1, and BLENDTEXTUREALPHAPM likewise loses its arg2 term.
    const double* tt = bound ? t : white;
    for (const Case& c : cases) {
      // A new scene for each case keeps the stage states and the texture binding of one case out
      // of the next.
      Scene s(4, 4);
      s.clear(0);
      if (bound) s.draw.textures[0] = tex.view;
      s.draw.renderStates[D3DRS_TEXTUREFACTOR] = factor;
      uint32_t* st = s.draw.stageStates[0];
      st[D3DTSS_COLOROP] = st[D3DTSS_ALPHAOP] = c.op;
      st[D3DTSS_COLORARG1] = st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
      st[D3DTSS_COLORARG2] = st[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
      st[D3DTSS_COLORARG0] = st[D3DTSS_ALPHAARG0] = D3DTA_TFACTOR;
      ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 4, 4, 0.5f, diffuse), 2));
      double e[4];
      // In stage 0 the current colour is the diffuse colour, so BLENDCURRENTALPHA and
      // BLENDDIFFUSEALPHA share the formula with d[3]. Arg0 is taken per channel from the texture
      // factor, so LERP weighs red by 0x20 and alpha by 0xC0.
      for (int i = 0; i < 4; ++i) e[i] = c.expected(tt[i], d[i], f[i], i, d, tt);
      // One step of tolerance per channel allows for the rounding difference between the
      // rasteriser's arithmetic and the doubles used here.
      EXPECT_TRUE(nearColor(s.color.pixel(1, 1), pack(e), 1))
          << "op " << c.op << (bound ? "" : " unbound") << std::hex << " " << s.color.pixel(1, 1) << " vs " << pack(e);
    }
  }
}

// Stage 0 takes a dot product into the temp register, and stage 1 reads it back together with a
// modified diffuse argument, so the final colour depends on both stages and on the register
// between them.
TEST(RasterFixedFunction, DotProductModifiersTempAndSecondStage) {
  const Texture normal(1, 1, {0xFFFF8080u});  // (1, 0.5, 0.5): the unit x axis after _bx2
  Scene s(4, 4);
  s.clear(0);
  s.draw.textures[0] = normal.view;
  uint32_t* st0 = s.draw.stageStates[0];
  st0[D3DTSS_COLOROP] = D3DTOP_DOTPRODUCT3;
  st0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  st0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  // Sending the result to temp leaves the current register alone, which lets stage 1 still find
  // the diffuse alpha there.
  st0[D3DTSS_RESULTARG] = D3DTA_TEMP;
  // Stage 1: temp x complement of the diffuse alpha, replicated.
  uint32_t* st1 = s.draw.stageStates[1];
  st1[D3DTSS_COLOROP] = D3DTOP_MODULATE;
  st1[D3DTSS_COLORARG1] = D3DTA_TEMP;
  // The two modifiers combine: alpha 0x40 is copied to all channels as 0.251, and its complement
  // 0.749 becomes the factor.
  st1[D3DTSS_COLORARG2] = D3DTA_DIFFUSE | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE;
  st1[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
  st1[D3DTSS_ALPHAARG1] = D3DTA_CURRENT;
  // Light direction (0.8, 0.5, 0.5) in diffuse: dot = 4 (0.5 x 0.3) = 0.6; diffuse alpha 0x40.
  const uint32_t diffuse = 0x40CC8080u;
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 4, 4, 0.5f, diffuse), 2));
  // Both arguments are moved from 0..1 to a signed range by subtracting 0.5, and the factor 4
  // restores the scale. 0x80 is slightly above one half, so green and blue add a tiny amount that
  // the formula keeps: twice 0.00196 squared.
  const double dot = 4 * ((1.0 - 0.5) * (0xCC / 255.0 - 0.5) + (0x80 / 255.0 - 0.5) * (0x80 / 255.0 - 0.5) * 2);
  const double k = dot * (1 - 0x40 / 255.0);
  // With dot = 0.6 and factor 0.749, k is 0.449 and v is 115, or 0x73. Multiplying by 0x010101
  // below copies it to red, green and blue, giving 0x40737373.
  const int v = static_cast<int>(std::lround(k * 255));
  // The current alpha is the diffuse alpha: stage 0 wrote its result to temp.
  const uint32_t expected = 0x40000000u | static_cast<uint32_t>(v * 0x010101);
  EXPECT_TRUE(nearColor(s.color.pixel(1, 1), expected, 1)) << std::hex << s.color.pixel(1, 1) << " vs " << expected;
}

TEST(RasterFixedFunction, BumpEnvironmentMapOffsetsTheNextStage) {
  // Stage 0's texel (0.75, 0.5) reads du = 0.5, dv = 0 through 2c - 1; the
  // matrix scales du by 0.25, moving stage 1's u by 0.125: one texel of 8.
  std::vector<uint32_t> row(8);
  // Each texel has its own blue value, 0x00 to 0xE0, so the colour of a pixel tells exactly which
  // texel was read.
  for (int i = 0; i < 8; ++i) row[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x20);
  // 0xBF is 191/255 = 0.749, so du is really 0.498 and the shift 0.996 of a texel. From the texel
  // centre x + 0.5 that reaches x + 1.496, still well inside texel x + 1.
  const Texture bump(1, 1, {0xFFBF8000u});
  const Texture image(8, 1, row);
  Scene s(8, 1);
  s.clear(0);
  s.draw.textures[0] = bump.view;
  s.draw.textures[1] = image.view;
  uint32_t* st0 = s.draw.stageStates[0];
  st0[D3DTSS_COLOROP] = D3DTOP_BUMPENVMAP;
  // Stage states are 32-bit words, so a float entry is stored by its bit pattern and not converted
  // to an integer.
  st0[D3DTSS_BUMPENVMAT00] = floatBits(0.25f);
  uint32_t* st1 = s.draw.stageStates[1];
  st1[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  st1[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  st1[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
  st1[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
  // The member order has to match the FVF set below: transformed position, diffuse, then two sets
  // of two texture coordinates.
  struct TwoSets {
    float x, y, z, rhw;
    uint32_t c;
    float u0, v0, u1, v1;
  };
  // Pixel centres lie on whole coordinates, so edges at -0.5 and 7.5 cover pixels 0 to 7 exactly
  // and give pixel x the coordinate u1 = (x + 0.5) / 8. The first set stays at zero, since the
  // bump texture has only one texel.
  const std::vector<TwoSets> v = {{-0.5f, -0.5f, 0.5f, 1, ~0u, 0, 0, 0, 0}, {7.5f, -0.5f, 0.5f, 1, ~0u, 0, 0, 1, 0},
                                  {7.5f, 0.5f, 0.5f, 1, ~0u, 0, 0, 1, 1},   {-0.5f, 0.5f, 0.5f, 1, ~0u, 0, 0, 0, 1}};
  s.draw.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
  // The stream points straight into the vector, so v has to stay alive and unresized until
  // rasterDraw returns.
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(TwoSets), sizeof(TwoSets)};
  s.draw.primitiveType = D3DPT_TRIANGLEFAN;
  s.draw.primitiveCount = 2;
  ASSERT_TRUE(rasterDraw(s.draw));
  // Pixel 7 is left out because its shifted coordinate lies past the last texel, where the result
  // depends on the addressing mode.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(s.color.pixel(x, 0), row[x + 1]) << x;
}

TEST(RasterFixedFunction, SpecularIsAddedWhenEnabled) {
  Scene s(4, 4);
  s.clear(0);
  s.diffuseOnly();
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  s.draw.renderStates[D3DRS_SPECULARENABLE] = 1;
  // Diffuse comes before specular, as the FVF layout orders them.
  struct V {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
  };
  const std::vector<V> v = {{-0.5f, -0.5f, 0, 1, 0xFF402010u, 0x00102030u}, {3.5f, -0.5f, 0, 1, 0xFF402010u, 0x00102030u},
                            {3.5f, 3.5f, 0, 1, 0xFF402010u, 0x00102030u}, {-0.5f, 3.5f, 0, 1, 0xFF402010u, 0x00102030u}};
  s.draw.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(V), sizeof(V)};
  s.draw.primitiveType = D3DPT_TRIANGLEFAN;
  s.draw.primitiveCount = 2;
  ASSERT_TRUE(rasterDraw(s.draw));
  // The sum is taken per channel: 0x40 + 0x10 = 0x50, 0x20 + 0x20 = 0x40 and 0x10 + 0x30 = 0x40.
  // No channel saturates, and alpha stays that of the diffuse colour.
  EXPECT_EQ(s.color.pixel(1, 1), 0xFF504040u);
}

TEST(RasterFixedFunction, FlatShadingTakesEachTrianglesFlatVertexAndGouraudInterpolates) {
  // The right angle is at the origin and the long edge runs along x + y = 32, so the pixels
  // sampled below, such as (10, 5) and (2, 20), are inside.
  const std::vector<ScreenVertex144> tri = {{0, 0, 0, 1, 0xFFFF0000u, 0, 0}, {32, 0, 0, 1, 0xFF00FF00u, 0, 0},
                                            {0, 32, 0, 1, 0xFF0000FFu, 0, 0}};
  Scene s(32, 32);
  s.diffuseOnly();
  s.clear(0);
  s.draw.renderStates[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLELIST, tri, 1));
  EXPECT_EQ(s.color.pixel(10, 5), 0xFFFF0000u);
  // This pixel is nearest the blue corner, so it would show blue if the colours were interpolated.
  EXPECT_EQ(s.color.pixel(2, 20), 0xFFFF0000u);
  s.draw.renderStates[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  // Drawn over the flat triangle without a clear, at the same depth, so the depth test must let
  // equal values through for the new colours to appear.
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLELIST, tri, 1));
  // At (8, 16) the weights are 1/4 green and 1/2 blue.
  const uint32_t expected = 0xFF000000u | (64u << 16) | (64u << 8) | 128u;
  EXPECT_TRUE(nearColor(s.color.pixel(8, 16), expected, 1)) << std::hex << s.color.pixel(8, 16);
  // A fan shades each triangle flat with its second vertex, not the shared first one.
  const std::vector<ScreenVertex144> fan = {{0, 0, 0, 1, 0xFFFF0000u, 0, 0},
                                            {32, 0, 0, 1, 0xFF00FF00u, 0, 0},
                                            {32, 32, 0, 1, 0xFF0000FFu, 0, 0},
                                            {0, 32, 0, 1, 0xFFFFFFFFu, 0, 0}};
  s.clear(0);
  s.draw.renderStates[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, fan, 2));
  // The fan splits into vertices 0, 1, 2 and 0, 2, 3 along the diagonal x = y. (20, 5) is in the
  // first triangle, whose second vertex is green; (5, 20) is in the second, whose second vertex is
  // blue.
  EXPECT_EQ(s.color.pixel(20, 5), 0xFF00FF00u);
  EXPECT_EQ(s.color.pixel(5, 20), 0xFF0000FFu);
}

// Vertices of FVF XYZ | NORMAL | DIFFUSE.
struct LitVertex {
  float x, y, z, nx, ny, nz;
  uint32_t color;
};

// Points stream 0 at the caller's vertices for this one draw, so a temporary vector is enough as
// an argument. The assertion inside returns from this helper only; the calling test goes on.
void drawLit(Scene& s, const std::vector<LitVertex>& v) {
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(LitVertex), sizeof(LitVertex)};
  s.draw.primitiveType = D3DPT_TRIANGLELIST;
  s.draw.primitiveCount = static_cast<uint32_t>(v.size() / 3);
  ASSERT_TRUE(rasterDraw(s.draw));
}

// A clockwise screen-filling pair of triangles at depth z, normal towards -z.
std::vector<LitVertex> screenQuad(float z, uint32_t color) {
  // The corners at +-1 fill the clip-space square when the transforms are identity. All six
  // normals are equal, so a directional light gives the same colour over the whole quad.
  return {{-1, 1, z, 0, 0, -1, color}, {1, 1, z, 0, 0, -1, color}, {1, -1, z, 0, 0, -1, color},
          {-1, 1, z, 0, 0, -1, color}, {1, -1, z, 0, 0, -1, color}, {-1, -1, z, 0, 0, -1, color}};
}

TEST(RasterFixedFunction, DirectionalAndPointLightsWithMaterial) {
  Scene s(8, 8);
  s.diffuseOnly();
  s.clear(0);
  s.draw.renderStates[D3DRS_AMBIENT] = 0xFF202020u;
  // The diffuse colour comes from the material, so the vertex colour 0 that the quads below carry
  // does not turn the result black.
  s.draw.renderStates[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_MATERIAL;
  D3DMATERIAL9& m = s.draw.material;
  m.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
  m.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  m.Emissive = {0.0f, 0.0f, 0.1f, 0.0f};
  D3DLIGHT9& l = s.draw.lights[0];
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
  l.Direction = {0.0f, -0.6f, 0.8f};  // n . -dir = 0.8
  s.draw.lightCount = 1;
  drawLit(s, screenQuad(0.5f, 0));
  const double amb = 0x20 / 255.0;
  // Each channel is emissive + ambient + material x light x cosine. Red is 0.125 + 1.0 x 0.8 x 0.8
  // = 0.765, or 195; blue adds the emissive 0.1.
  const double e[4] = {amb + 0.8 * 0.8, amb + 0.5 * 0.64, 0.1 + amb + 0.25 * 0.64, 1.0};
  EXPECT_TRUE(nearColor(s.color.pixel(4, 4), pack(e), 1)) << std::hex << s.color.pixel(4, 4);

  // A point light straight in front of the plane at distance 2 with attenuation 1/(0 + d/2 + 0).
  l = D3DLIGHT9{};
  l.Type = D3DLIGHT_POINT;
  l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  // The quad lies at z = 0.5, so the light is 2 in front of it. Ambient and emissive are set to
  // zero below, leaving the light's own contribution alone.
  l.Position = {0.0f, 0.0f, -1.5f};
  l.Range = 10.0f;
  l.Attenuation1 = 0.5f;
  s.draw.renderStates[D3DRS_AMBIENT] = 0;
  m.Emissive = {0, 0, 0, 0};
  s.clear(0);
  drawLit(s, screenQuad(0.5f, 0));
  // Lighting is per vertex: every corner (+-1, +-1) lies sqrt(6) from the light.
  const double dx = 1.0, dy = 1.0, dz = 2.0;
  const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Cosine over attenuation: (2 / 2.449) / (0.5 x 2.449) = 2/3, so red is expected at 170. The
  // corners are all lit equally, and interpolation between them keeps that value at the sampled
  // pixel.
  const double k = (dz / dist) / (0.5 * dist);
  const double ep[4] = {k, 0.5 * k, 0.25 * k, 1.0};
  EXPECT_TRUE(nearColor(s.color.pixel(4, 4), pack(ep), 1)) << std::hex << s.color.pixel(4, 4);
  // Out of range: unlit.
  l.Range = 1.0f;
  s.clear(0);
  drawLit(s, screenQuad(0.5f, 0));
  // The range of 1 is below the corner distance of 2.449. The opaque alpha shows that the quad was
  // drawn black, since the clear left 0.
  EXPECT_EQ(s.color.pixel(4, 4), 0xFF000000u);
}

TEST(RasterFixedFunction, TransformsAndTweening) {
  Scene s(16, 16);
  s.diffuseOnly();
  s.clear(0);
  s.draw.renderStates[D3DRS_LIGHTING] = 0;
  // World moves the quad right by a quarter of the screen; a small quad at the origin lands at pixel 12.
  s.draw.world.m[3][0] = 0.5f;
  struct V {
    float x, y, z;
    uint32_t c;
  };
  // A half-width of 0.125 is one pixel on a 16-pixel target, so the quad covers 2 x 2 pixels.
  // Moved by 0.5, its centre is at (0.5 + 1) x 8 = 12 and it covers columns 11 and 12.
  const float h = 0.125f;
  const std::vector<V> quad = {{-h, h, 0.5f, ~0u}, {h, h, 0.5f, ~0u}, {h, -h, 0.5f, ~0u},
                               {-h, h, 0.5f, ~0u}, {h, -h, 0.5f, ~0u}, {-h, -h, 0.5f, ~0u}};
  s.draw.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(quad.data()), quad.size() * sizeof(V), sizeof(V)};
  s.draw.primitiveType = D3DPT_TRIANGLELIST;
  s.draw.primitiveCount = 2;
  ASSERT_TRUE(rasterDraw(s.draw));
  EXPECT_NE(s.color.pixel(12, 7), 0u);
  // Untransformed, the quad would cover columns 7 and 8, so a painted pixel here would mean the
  // world matrix was ignored.
  EXPECT_EQ(s.color.pixel(7, 7), 0u);

  // Tweening: position = (1 - t) stream 0 + t stream 1, the tween declaration's layout.
  struct Key {
    // 32 bytes with the normal at offset 12 and the texture coordinates at 24, which are the
    // offsets the declaration below gives for both streams.
    float x, y, z, nx, ny, nz, u, v;
  };
  std::vector<Key> k0, k1;
  for (const V& q : quad) {
    // The two keys hold the same quad half a unit left and half a unit right, so the drawn
    // position shows the weights used.
    k0.push_back({q.x - 0.5f, q.y, q.z, 0, 0, -1, 0, 0});
    k1.push_back({q.x + 0.5f, q.y, q.z, 0, 0, -1, 0, 0});
  }
  s.clear(0);
  // The world offset is taken back out so that tweening alone moves the quad.
  s.draw.world.m[3][0] = 0.0f;
  s.draw.renderStates[D3DRS_VERTEXBLEND] = D3DVBF_TWEENING;
  s.draw.renderStates[D3DRS_TWEENFACTOR] = floatBits(0.75f);
  const D3DVERTEXELEMENT9 decl[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
      {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 1},
      {1, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 1},  {1, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
  };
  std::memcpy(s.draw.declaration, decl, sizeof(decl));
  // The array has no end marker, so the count has to match its six elements. Usage index 1 marks
  // the elements of the second key.
  s.draw.declarationCount = 6;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(k0.data()), k0.size() * sizeof(Key), sizeof(Key)};
  s.draw.streams[1] = RasterStream{reinterpret_cast<const uint8_t*>(k1.data()), k1.size() * sizeof(Key), sizeof(Key)};
  ASSERT_TRUE(rasterDraw(s.draw));
  // x offset -0.5 x 0.25 + 0.5 x 0.75 = 0.25: pixel 10.
  EXPECT_NE(s.color.pixel(10, 7), 0u);
  // Swapped weights would give an offset of -0.25 and a quad over columns 5 and 6, which this
  // pixel would catch.
  EXPECT_EQ(s.color.pixel(5, 7), 0u);
  EXPECT_EQ(s.color.pixel(13, 7), 0u);
}

TEST(RasterFixedFunction, LinesStepAlongTheirMajorAxis) {
  Scene s(16, 16);
  s.diffuseOnly();
  s.clear(0);
  // With the last pixel off, a line leaves out the pixel of its second end: 2 to 10 draws columns
  // 2 to 9.
  s.draw.renderStates[D3DRS_LASTPIXEL] = 0;
  const std::vector<ScreenVertex144> v = {{2, 3, 0, 1, ~0u, 0, 0}, {10, 3, 0, 1, ~0u, 0, 0},
                                          {5, 5, 0, 1, ~0u, 0, 0}, {5, 12, 0, 1, ~0u, 0, 0}};
  ASSERT_TRUE(drawScreen(s, D3DPT_LINELIST, v, 2));
  // The whole target is compared, so a stray pixel fails the test as surely as a missing one.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool expected = (y == 3 && x >= 2 && x < 10) || (x == 5 && y >= 5 && y < 12);
      ASSERT_EQ(s.color.pixel(x, y) != 0, expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace kro
