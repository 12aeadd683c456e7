// The rasteriser's specialised roads give the general road's pixels bit for
// bit: plain draws (the shorter quad loop, four lanes wide and two quads at a
// time in eight) and draws that write no colour (the depth-stencil walk, four
// and eight lanes wide) against the same draw sent down the general loop by an
// alpha test that passes everything, trilinear filtering of level pairs
// against addressing modes that read the same texels but are filtered level
// by level, the short way plain trilinear samplers choose their levels
// against the general choice, and pixel-shader draws two quads at a time
// against the machine's quad by quad.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/raster/wide_lanes.h"
#include "tests/platform/raster/raster_fixture.h"
#include "tests/platform/raster/shader_tokens.h"

namespace kro {
namespace {
using namespace rastertest;

// A texture with its whole mip chain, texels from a fixed scramble (alpha
// varies); each row `pad` texels longer than the level is wide.
struct MippedTexture {
  std::vector<std::vector<uint32_t>> levels;
  TextureView view;
  MippedTexture(uint32_t size, uint32_t format) : MippedTexture(size, size, 0, format) {}
  MippedTexture(uint32_t width, uint32_t height, uint32_t pad, uint32_t format) {
    view.format = format;
    view.width = width;
    view.height = height;
    uint32_t state = 7;
    for (uint32_t w = width, h = height;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
      std::vector<uint32_t> level(static_cast<size_t>(w + pad) * h);
      for (uint32_t& t : level) {
        state = state * 1664525u + 1013904223u;
        t = state;
      }
      levels.push_back(std::move(level));
      view.levels[levels.size() - 1] =
          SurfaceView{format, w, h, (w + pad) * 4, reinterpret_cast<uint8_t*>(levels.back().data())};
      if (w == 1 && h == 1) break;
    }
    view.levelCount = static_cast<uint32_t>(levels.size());
  }
};

// A quad leaning away from the viewer (rhw 1 at the bottom, 0.15 at the top)
// with texture coordinates [u1, u2] x [v1, v2] and a colour per corner, so
// perspective, the level of detail and the mip blend vary over it.
std::vector<ScreenVertex144> leaningQuad(float u1, float v1, float u2, float v2) {
  return {{20.5f, 2.5f, 0.8f, 0.15f, 0x80FF4020u, u1, v1},
          {43.5f, 2.5f, 0.8f, 0.15f, 0xFF20A0FFu, u2, v1},
          {63.5f, 45.5f, 0.2f, 1.0f, 0x4060FF60u, u2, v2},
          {0.5f, 45.5f, 0.2f, 1.0f, 0xC0FFFFFFu, u1, v2}};
}

void trilinear(Scene& s, int stage) {
  uint32_t* ss = s.draw.samplerStates[stage];
  ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = ss[D3DSAMP_MIPFILTER] = D3DTEXF_LINEAR;
}

// Draws the leaning quad into a fresh 64 x 48 target of the given format over
// a patterned background; returns the colour and depth-stencil bytes.
template <typename Setup>
std::vector<uint8_t> drawLeaning(uint32_t targetFormat, Setup setup, float u1, float v1, float u2, float v2) {
  Scene s(64, 48);
  s.color.view.format = targetFormat;
  s.draw.renderTarget = s.color.view;
  s.clear(0);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) s.color.setPixel(x, y, 0x11223344u * static_cast<uint32_t>(x + 64 * y));
  }
  s.draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
  setup(s);
  EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, leaningQuad(u1, v1, u2, v2), 2));
  std::vector<uint8_t> bytes = s.color.memory;
  bytes.insert(bytes.end(), s.depth.memory.begin(), s.depth.memory.end());
  return bytes;
}

TEST(RasterSpecialisedPaths, PlainDrawsGiveTheGeneralLoopsPixels) {
  const MippedTexture base(64, D3DFMT_A8R8G8B8), light(16, D3DFMT_X8R8G8B8);
  struct Case {
    const char* name;
    uint32_t target;
    bool blend;
    uint32_t op0, arg01, arg02, alphaOp0;
    uint32_t op1, alphaOp1;  // D3DTOP_DISABLE: one stage
    bool depthHoles;         // a depth pattern hides some quads of a pair and parts of others
    bool stencil;            // a stencil pattern and test too, counting up where drawn and down where hidden
    uint32_t dstBlend = D3DBLEND_INVSRCALPHA;  // with blend; the source factor is SRCALPHA
  };
  const Case kCases[] = {
      {"base x diffuse, lightmap 2x (the room)", D3DFMT_X8R8G8B8, false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       D3DTOP_SELECTARG1, D3DTOP_MODULATE2X, D3DTOP_SELECTARG2, false, false},
      {"the room into a target with alpha: the base's alpha reaches it", D3DFMT_A8R8G8B8, false, D3DTOP_MODULATE,
       D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTOP_MODULATE2X, D3DTOP_SELECTARG2, false, false},
      {"the room behind a depth pattern", D3DFMT_X8R8G8B8, false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       D3DTOP_SELECTARG1, D3DTOP_MODULATE2X, D3DTOP_SELECTARG2, true, false},
      {"the room behind depth and stencil patterns", D3DFMT_X8R8G8B8, false, D3DTOP_MODULATE, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTOP_MODULATE2X, D3DTOP_SELECTARG2, true, true},
      {"sprite x diffuse, blended", D3DFMT_A8R8G8B8, true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_DISABLE, false, false},
      {"blended sprite behind a depth pattern", D3DFMT_A8R8G8B8, true, D3DTOP_MODULATE, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_DISABLE, true, false},
      {"blended sprite behind depth and stencil patterns", D3DFMT_A8R8G8B8, true, D3DTOP_MODULATE, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_DISABLE, true, true},
      {"blended into a target without alpha", D3DFMT_X8R8G8B8, true, D3DTOP_MODULATE4X, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTOP_DISABLE, D3DTOP_DISABLE, false, false},
      {"texture plus factor, then add", D3DFMT_A8R8G8B8, false, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR,
       D3DTOP_DISABLE, D3DTOP_ADD, D3DTOP_MODULATE, false, false},
      {"diffuse alone", D3DFMT_A8R8G8B8, true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
       D3DTOP_DISABLE, D3DTOP_DISABLE, false, false},
      {"glowing sprite added by its alpha behind a depth pattern", D3DFMT_X8R8G8B8, true, D3DTOP_MODULATE,
       D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_DISABLE, true, false, D3DBLEND_ONE},
      {"added by its alpha into a target with alpha", D3DFMT_A8R8G8B8, true, D3DTOP_MODULATE, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_DISABLE, false, false, D3DBLEND_ONE},
  };
  for (const Case& c : kCases) {
    const auto setup = [&](Scene& s, bool general) {
      DrawSnapshot& d = s.draw;
      d.textures[0] = base.view;
      d.textures[1] = light.view;
      trilinear(s, 0);
      d.samplerStates[1][D3DSAMP_MAGFILTER] = d.samplerStates[1][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
      d.renderStates[D3DRS_TEXTUREFACTOR] = 0x80406080u;
      d.renderStates[D3DRS_ALPHABLENDENABLE] = c.blend;
      d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
      d.renderStates[D3DRS_DESTBLEND] = c.dstBlend;
      uint32_t* st0 = d.stageStates[0];
      st0[D3DTSS_COLOROP] = c.op0;
      st0[D3DTSS_COLORARG1] = st0[D3DTSS_ALPHAARG1] = c.arg01;
      st0[D3DTSS_COLORARG2] = st0[D3DTSS_ALPHAARG2] = c.arg02;
      st0[D3DTSS_ALPHAOP] = c.alphaOp0;
      d.stageStates[1][D3DTSS_COLOROP] = c.op1;
      d.stageStates[1][D3DTSS_ALPHAOP] = c.alphaOp1;
      if (general) {
        d.renderStates[D3DRS_ALPHATESTENABLE] = 1;
        d.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
      }
      if (c.depthHoles) {
        // Nearest depth (the quad is behind it) on a pattern of pixels that
        // takes out whole quads, single pixels and runs of both.
        for (int y = 0; y < 48; ++y) {
          for (int x = 0; x < 64; ++x) {
            const bool hole = (x / 2 + 3 * (y / 2)) % 5 == 0 || (x * 7 + y * 3) % 11 == 0;
            if (hole) s.depth.setPixel(x, y, 0);
          }
        }
      }
      if (c.stencil) {
        // Stencil values 0-4 in diagonal bands; the test leaves out the 3s.
        for (int y = 0; y < 48; ++y) {
          for (int x = 0; x < 64; ++x) {
            s.depth.setPixel(x, y, (s.depth.pixel(x, y) & ~0xFFu) | static_cast<uint32_t>((3 * x + y) % 5));
          }
        }
        uint32_t* rs = d.renderStates;
        rs[D3DRS_STENCILENABLE] = 1;
        rs[D3DRS_STENCILFUNC] = D3DCMP_NOTEQUAL;
        rs[D3DRS_STENCILREF] = 3;
        rs[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
        rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_DECR;
        rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_INVERT;
      }
    };
    // The reference: the general loop in four lanes.
    rasterSetLaneLimit(4);
    const std::vector<uint8_t> reference =
        drawLeaning(c.target, [&](Scene& s) { setup(s, true); }, -0.3f, 0.1f, 2.2f, 3.7f);
    for (const bool wide : {false, true}) {
      rasterSetLaneLimit(wide ? 8 : 4);
      const std::vector<uint8_t> plain =
          drawLeaning(c.target, [&](Scene& s) { setup(s, false); }, -0.3f, 0.1f, 2.2f, 3.7f);
      const std::vector<uint8_t> general =
          drawLeaning(c.target, [&](Scene& s) { setup(s, true); }, -0.3f, 0.1f, 2.2f, 3.7f);
      EXPECT_TRUE(plain == reference) << c.name << (wide ? ", eight lanes" : ", four lanes");
      EXPECT_TRUE(general == reference) << c.name << (wide ? ", eight lanes" : ", four lanes");
    }
    rasterSetLaneLimit(8);
  }
}

// Pixel-shader draws run two quads at a time in eight lanes where the
// processor allows: each case's pixels, depth and stencil against the same
// draw in four lanes, quad by quad. The leaning quad's edges leave quads
// alone and partly covered; the depth pattern hides whole quads and single
// pixels, before the shader or after it.
TEST(RasterSpecialisedPaths, PixelShaderPairsGiveTheQuadByQuadPixels) {
  const MippedTexture base(64, D3DFMT_A8R8G8B8);
  const uint32_t r0 = dst(kRegTemp, 0), r1 = src(kRegTemp, 1), t0 = src(kRegTexture, 0), v0 = src(kRegInput, 0);
  const uint32_t c0 = src(kRegConst, 0), texld = op(kOpTex, 2);
  const std::vector<uint32_t> modulate = {texld, r0, t0, op(kOpMul, 3), r0, src(kRegTemp, 0), v0};
  struct Case {
    const char* name;
    std::vector<uint32_t> body;
    uint32_t srcBlend, dstBlend;  // 0: no blending
    uint32_t writeMask;
    uint32_t alphaRef;  // above 0: the alpha test passes alpha above it
    bool depthHoles;
  };
  const Case kCases[] = {
      {"texture times diffuse", modulate, 0, 0, 0xF, 0, false},
      {"texture times diffuse, blended by its alpha behind a depth pattern", modulate, D3DBLEND_SRCALPHA,
       D3DBLEND_INVSRCALPHA, 0xF, 0, true},
      {"coordinates, modifiers and a mip read mixed, added with a write mask",
       {texld, r0, t0, op(kOpTexCoord, 2), dst(kRegTemp, 1, 0x7), t0, op(kOpMad, 4), dst(kRegTemp, 0, 0x7),
        src(kRegTemp, 0), src(kRegInput, 0, kSrcModSign), r1, op(kOpLrp, 4), dst(kRegTemp, 0, 0x8, 1, true), c0,
        src(kRegTemp, 0), v0},
       D3DBLEND_ONE, D3DBLEND_ONE, 0x7, 0, true},
      {"texture times diffuse, added by its alpha", modulate, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xF, 0, true},
      {"alpha test after the shader, depth written after it", modulate, 0, 0, 0xF, 0x60, true},
      {"texkill where u is below c0.r",
       {texld, r0, t0, op(kOpTexCoord, 2), dst(kRegTemp, 1, 0x7), t0, op(kOpSub, 3), dst(kRegTemp, 1, 0x7), r1, c0,
        op(kOpTexKill, 1), dst(kRegTemp, 1), op(kOpMul, 3), r0, src(kRegTemp, 0), v0},
       D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xF, 0, true},
      {"texdepth u / v",
       {texld, r0, t0, op(kOpTexCoord, 2), dst(kRegTemp, 5, 0x7), t0, op(kOpPhase, 0), op(kOpTexDepth, 1),
        dst(kRegTemp, 5), op(kOpMul, 3), r0, src(kRegTemp, 0), v0},
       0, 0, 0xF, 0, true},
  };
  for (const Case& c : kCases) {
    std::vector<uint32_t> tokens = {shaderVersionToken(true, 1, 4)};
    tokens.insert(tokens.end(), c.body.begin(), c.body.end());
    tokens.push_back(kShaderEndToken);
    const ShaderProgram program = decode(tokens);
    const auto setup = [&](Scene& s) {
      DrawSnapshot& d = s.draw;
      d.pixelShader = &program;
      d.textures[0] = base.view;
      trilinear(s, 0);
      const float constants[4] = {0.6f, 0.3f, 0.0f, 0.5f};
      std::memcpy(s.psConstants.data(), constants, sizeof(constants));
      uint32_t* rs = d.renderStates;
      rs[D3DRS_ALPHABLENDENABLE] = c.srcBlend != 0;
      rs[D3DRS_SRCBLEND] = c.srcBlend;
      rs[D3DRS_DESTBLEND] = c.dstBlend;
      rs[D3DRS_COLORWRITEENABLE] = c.writeMask;
      rs[D3DRS_ALPHATESTENABLE] = c.alphaRef != 0;
      rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
      rs[D3DRS_ALPHAREF] = c.alphaRef;
      if (!c.depthHoles) return;
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          if ((x / 2 + 3 * (y / 2)) % 5 == 0 || (x * 7 + y * 3) % 11 == 0) s.depth.setPixel(x, y, 0x400000u);
        }
      }
    };
    rasterSetLaneLimit(4);
    const std::vector<uint8_t> quads = drawLeaning(D3DFMT_A8R8G8B8, setup, -0.3f, 0.1f, 2.2f, 3.7f);
    rasterSetLaneLimit(8);
    const std::vector<uint8_t> pairs = drawLeaning(D3DFMT_A8R8G8B8, setup, -0.3f, 0.1f, 2.2f, 3.7f);
    EXPECT_TRUE(pairs == quads) << c.name;
  }
}

// Vertices with 1/w = 1 skip the perspective division; with 1/w = 2 at every
// vertex the division runs and, the scale being a power of two, gives the
// barycentric weights exactly: both must draw the same pixels, plain and
// general, in four and eight lanes.
TEST(RasterSpecialisedPaths, ScreenSpaceVerticesSkipTheDivisionWithItsResult) {
  const MippedTexture base(64, D3DFMT_A8R8G8B8);
  const auto draw = [&](float rhw, bool general) {
    Scene s(64, 48);
    s.clear(0x203040u);
    DrawSnapshot& d = s.draw;
    d.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
    d.textures[0] = base.view;
    trilinear(s, 0);
    d.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
    d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    d.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    uint32_t* st0 = d.stageStates[0];
    st0[D3DTSS_COLOROP] = st0[D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
    st0[D3DTSS_COLORARG1] = st0[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st0[D3DTSS_COLORARG2] = st0[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    if (general) {
      d.renderStates[D3DRS_ALPHATESTENABLE] = 1;
      d.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    }
    const std::vector<ScreenVertex144> v = {{3.3f, 1.6f, 0.3f, rhw, 0x80FF4020u, -0.4f, 0.2f},
                                            {60.7f, 5.1f, 0.5f, rhw, 0xFF20A0FFu, 1.7f, -0.3f},
                                            {50.2f, 46.9f, 0.9f, rhw, 0x4060FF60u, 1.1f, 2.9f},
                                            {1.4f, 40.3f, 0.1f, rhw, 0xC0FFFFFFu, 0.1f, 1.3f}};
    EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, v, 2));
    std::vector<uint8_t> bytes = s.color.memory;
    bytes.insert(bytes.end(), s.depth.memory.begin(), s.depth.memory.end());
    return bytes;
  };
  for (const int lanes : {4, 8}) {
    rasterSetLaneLimit(lanes);
    for (const bool general : {false, true}) {
      EXPECT_TRUE(draw(1.0f, general) == draw(2.0f, general))
          << lanes << " lanes, " << (general ? "general" : "plain") << " loop";
    }
  }
  rasterSetLaneLimit(8);
}

TEST(RasterSpecialisedPaths, DrawsWithoutColourGiveTheGeneralLoopsDepthAndStencil) {
  struct Case {
    const char* name;
    uint32_t zEnable, zWrite, zFunc, stencilEnable;
    uint32_t stencilFunc, fail, zFail, pass;  // clockwise side
    uint32_t ccwFunc, ccwFail, ccwZFail, ccwPass;
    uint32_t ref, mask, writeMask;
  };
  const Case kCases[] = {
      {"shadow volume, depth fail, two sides", 1, 0, D3DCMP_LESS, 1, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR,
       D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR, D3DSTENCILOP_KEEP, 0, 0xFF, 0xFF},
      {"stencil test with masks, depth writes", 1, 1, D3DCMP_LESSEQUAL, 1, D3DCMP_GREATER, D3DSTENCILOP_INVERT,
       D3DSTENCILOP_INCRSAT, D3DSTENCILOP_REPLACE, D3DCMP_NOTEQUAL, D3DSTENCILOP_ZERO, D3DSTENCILOP_DECRSAT,
       D3DSTENCILOP_INCR, 0x5A, 0xF0, 0x3C},
      {"depth alone, greater, writes", 1, 1, D3DCMP_GREATER, 0, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP,
       D3DSTENCILOP_KEEP, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0, 0xFF, 0xFF},
      {"stencil alone, depth off", 0, 0, D3DCMP_LESS, 1, D3DCMP_EQUAL, D3DSTENCILOP_DECR, D3DSTENCILOP_ZERO,
       D3DSTENCILOP_INCR, D3DCMP_LESS, D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP, D3DSTENCILOP_INVERT, 0x81, 0x8F, 0xFF},
      {"the other tests, saturation at both ends", 1, 1, D3DCMP_GREATEREQUAL, 1, D3DCMP_LESSEQUAL,
       D3DSTENCILOP_INCRSAT, D3DSTENCILOP_DECRSAT, D3DSTENCILOP_DECR, D3DCMP_GREATEREQUAL, D3DSTENCILOP_DECRSAT,
       D3DSTENCILOP_INCRSAT, D3DSTENCILOP_INCR, 0x7F, 0xFF, 0xFF},
      {"never, and unknown test and operation codes", 1, 0, D3DCMP_NOTEQUAL, 1, D3DCMP_NEVER, D3DSTENCILOP_INVERT,
       D3DSTENCILOP_REPLACE, D3DSTENCILOP_ZERO, 0, 0, 99, 9, 0xC3, 0x0F, 0xF0},
  };
  for (const Case& c : kCases) {
    const auto draw = [&](bool general, int width, int height) {
      Scene s(width, height);
      s.clear(0x10203040u);
      // Depth from 0.4 to 0.6 and every stencil value, scattered.
      uint32_t state = 11;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          state = state * 1664525u + 1013904223u;
          s.depth.setPixel(x, y, ((0x666666u + (state >> 8) % 0x333333u) << 8) | (state >> 24));
        }
      }
      uint32_t* rs = s.draw.renderStates;
      rs[D3DRS_CULLMODE] = D3DCULL_NONE;
      rs[D3DRS_COLORWRITEENABLE] = 0;
      rs[D3DRS_ZENABLE] = c.zEnable;
      rs[D3DRS_ZWRITEENABLE] = c.zWrite;
      rs[D3DRS_ZFUNC] = c.zFunc;
      rs[D3DRS_STENCILENABLE] = c.stencilEnable;
      rs[D3DRS_TWOSIDEDSTENCILMODE] = 1;
      rs[D3DRS_STENCILFUNC] = c.stencilFunc;
      rs[D3DRS_STENCILFAIL] = c.fail;
      rs[D3DRS_STENCILZFAIL] = c.zFail;
      rs[D3DRS_STENCILPASS] = c.pass;
      rs[D3DRS_CCW_STENCILFUNC] = c.ccwFunc;
      rs[D3DRS_CCW_STENCILFAIL] = c.ccwFail;
      rs[D3DRS_CCW_STENCILZFAIL] = c.ccwZFail;
      rs[D3DRS_CCW_STENCILPASS] = c.ccwPass;
      rs[D3DRS_STENCILREF] = c.ref;
      rs[D3DRS_STENCILMASK] = c.mask;
      rs[D3DRS_STENCILWRITEMASK] = c.writeMask;
      if (general) {
        rs[D3DRS_ALPHATESTENABLE] = 1;
        rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
      }
      // The leaning quad crosses the scattered depths; drawn forwards and
      // backwards, each side's operations run, the second over the first.
      std::vector<ScreenVertex144> quad = leaningQuad(0, 0, 1, 1);
      EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, quad, 2));
      std::swap(quad[1], quad[3]);
      for (ScreenVertex144& v : quad) v.x += 3.0f;
      EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, quad, 2));
      std::vector<uint8_t> bytes = s.color.memory;
      bytes.insert(bytes.end(), s.depth.memory.begin(), s.depth.memory.end());
      return bytes;
    };
    // A width that is no multiple of eight ends the rows inside a block.
    for (const auto& size : {std::make_pair(64, 48), std::make_pair(61, 47)}) {
      const std::vector<uint8_t> general = draw(true, size.first, size.second);
      for (const int lanes : {4, 8}) {
        rasterSetLaneLimit(lanes);
        EXPECT_TRUE(draw(false, size.first, size.second) == general)
            << c.name << ", " << size.first << " x " << size.second << ", " << lanes << " lanes";
      }
      rasterSetLaneLimit(8);
    }
  }
}

TEST(RasterSpecialisedPaths, TrilinearLevelPairsGiveLevelByLevelPixels) {
  // Each pair of addressing modes reads the same texels for the coordinates
  // given; the first is filtered two levels at a time where the processor
  // allows, the second level by level.
  struct Case {
    const char* name;
    uint32_t format;
    uint32_t width, height, pad;  // texels; pad: how much longer each row is
    uint32_t paired, single;
    float u1, v1, u2, v2;
  };
  const Case kCases[] = {
      {"wrap inside the texture", D3DFMT_A8R8G8B8, 128, 128, 0, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, 0.25f, 0.3f,
       0.75f, 0.7f},
      {"clamp beyond the right and bottom edges", D3DFMT_A8R8G8B8, 128, 128, 0, D3DTADDRESS_CLAMP,
       D3DTADDRESS_MIRRORONCE, 0.0f, 0.0f, 2.5f, 3.0f},
      {"wrap without alpha", D3DFMT_X8R8G8B8, 128, 128, 0, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, 0.3f, 0.26f, 0.7f,
       0.74f},
      {"wrap, wider than tall, longer rows", D3DFMT_A8R8G8B8, 128, 32, 3, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, 0.2f,
       0.3f, 0.8f, 0.7f},
      {"clamp, sizes no power of two, longer rows", D3DFMT_A8R8G8B8, 40, 96, 5, D3DTADDRESS_CLAMP,
       D3DTADDRESS_MIRRORONCE, 0.0f, 0.0f, 1.5f, 2.0f},
  };
  for (const Case& c : kCases) {
    const MippedTexture tex(c.width, c.height, c.pad, c.format);
    const auto setup = [&](uint32_t address) {
      return [&tex, address](Scene& s) {
        s.draw.textures[0] = tex.view;
        s.draw.stageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        s.draw.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        trilinear(s, 0);
        s.draw.samplerStates[0][D3DSAMP_ADDRESSU] = s.draw.samplerStates[0][D3DSAMP_ADDRESSV] = address;
      };
    };
    const std::vector<uint8_t> paired = drawLeaning(D3DFMT_A8R8G8B8, setup(c.paired), c.u1, c.v1, c.u2, c.v2);
    const std::vector<uint8_t> single = drawLeaning(D3DFMT_A8R8G8B8, setup(c.single), c.u1, c.v1, c.u2, c.v2);
    EXPECT_TRUE(paired == single) << c.name;
  }
}

// The four lanes of a quad at (u, v) stepping (dux, dvx) along x and (duy,
// dvy) along y, in simd.h's lane order.
struct QuadSteps {
  float u, v, dux, dvx, duy, dvy;
};

// samplePair of quads a and b into out[0..31] (channel by channel, eight
// lanes each), then sampleQuad of each into out[32..63].
KRO_AVX2 void samplePairAndQuads(const SamplerSetup& s, const QuadSteps& a, const QuadSteps& b, bool readAlpha,
                                 float out[64]) {
  const auto lanesOf = [](const QuadSteps& q, bool isU) {
    const float o = isU ? q.u : q.v, x = isU ? q.dux : q.dvx, y = isU ? q.duy : q.dvy;
    return lanes(o, o + x, o + y, o + x + y);
  };
  const WideLanes u = wideJoin(lanesOf(a, true), lanesOf(b, true));
  const WideLanes v = wideJoin(lanesOf(a, false), lanesOf(b, false));
  PairColor pair;
  samplePair(s, u, v, readAlpha, pair);
  for (int c = 0; c < 4; ++c) _mm256_storeu_ps(out + 8 * c, pair.c[c]);
  for (int q = 0; q < 2; ++q) {
    QuadColor quad;
    sampleQuad(s, q == 0 ? lowHalf(u) : highHalf(u), q == 0 ? lowHalf(v) : highHalf(v), quad);
    for (int c = 0; c < 4; ++c) _mm_storeu_ps(out + 32 + 16 * q + 4 * c, quad.c[c]);
  }
}

// samplePairAndQuads with the sampler as made (shortWay) and with its plain
// trilinear way turned off so that the general choice runs (generalWay).
KRO_AVX2 void sampleBothWays(const SamplerSetup& plain, const QuadSteps& a, const QuadSteps& b, bool readAlpha,
                             float shortWay[64], float generalWay[64]) {
  SamplerSetup general = plain;
  general.plainTrilinear = false;
  samplePairAndQuads(plain, a, b, readAlpha, shortWay);
  samplePairAndQuads(general, a, b, readAlpha, generalWay);
}

TEST(RasterSpecialisedPaths, PlainTrilinearSamplersChooseAsTheGeneralWay) {
  if (!wideLanesEnabled()) GTEST_SKIP() << "the processor has no AVX2 and FMA";
  const MippedTexture tex(128, D3DFMT_A8R8G8B8);  // eight levels
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    QuadSteps a, b;
  };
  // Steps in texture coordinates: 1/128 is one texel of level 0.
  const Case kCases[] = {
      {"both magnified", {0.1f, 0.2f, 0.002f, 0.0f, 0.0f, 0.003f}, {0.3f, 0.2f, 0.001f, 0.001f, 0.0f, 0.002f}},
      {"both minified, apart", {0.1f, 0.2f, 0.03f, 0.0f, 0.0f, 0.02f}, {0.5f, 0.6f, 0.1f, 0.02f, 0.01f, 0.15f}},
      {"one footprint", {0.1f, 0.2f, 0.05f, 0.01f, 0.0f, 0.04f}, {0.7f, 0.9f, 0.05f, 0.01f, 0.0f, 0.04f}},
      {"magnified beside minified", {0.1f, 0.2f, 0.004f, 0.0f, 0.0f, 0.004f}, {0.4f, 0.1f, 0.2f, 0.0f, 0.0f, 0.3f}},
      {"a level of detail on a level", {0.1f, 0.2f, 0.03125f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.2f, 0.0625f, 0.0f, 0.0f, 0.0f}},
      {"beyond the last level", {0.1f, 0.2f, 30.0f, 0.0f, 0.0f, 2.0f}, {0.3f, 0.4f, 1e12f, 0.0f, 0.0f, 1e12f}},
      {"an infinite footprint", {0.1f, 0.2f, 1e30f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.4f, 0.02f, 0.0f, 0.0f, 0.02f}},
      {"coordinates no number", {0.1f, 0.2f, inf, 0.0f, 0.0f, 0.0f}, {0.3f, 0.4f, nan, 0.05f, 0.0f, 0.05f}},
      {"outside the texture", {-3.7f, 5.2f, 0.05f, 0.0f, 0.0f, 0.06f}, {9.3f, -0.4f, 0.0f, 0.2f, 0.3f, 0.0f}},
  };
  for (const uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
    for (const uint32_t maxMipLevel : {0u, 2u}) {
      DrawSnapshot d;
      writeDefaultSamplerStates(d.samplerStates[0]);
      uint32_t* ss = d.samplerStates[0];
      ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = ss[D3DSAMP_MIPFILTER] = D3DTEXF_LINEAR;
      ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = address;
      ss[D3DSAMP_MAXMIPLEVEL] = maxMipLevel;
      d.textures[0] = tex.view;
      const SamplerSetup setup = makeSamplerSetup(d, 0);
      ASSERT_TRUE(setup.plainTrilinear);
      for (const Case& c : kCases) {
        for (const bool readAlpha : {false, true}) {
          float shortWay[64], generalWay[64];
          sampleBothWays(setup, c.a, c.b, readAlpha, shortWay, generalWay);
          EXPECT_EQ(0, std::memcmp(shortWay, generalWay, sizeof(shortWay)))
              << c.name << ", address " << address << ", max mip level " << maxMipLevel << ", alpha " << readAlpha;
        }
      }
    }
  }
}

TEST(RasterSpecialisedPaths, EightLaneSamplersGiveTheFourLaneFilterBits) {
  // Each sampler as made against the same sampler sent down the four-lane
  // way: every level filtered by sampleLevel, the levels chosen from each
  // quad's level of detail. Textures of one level, or whose most detailed
  // level allowed is their last, take no level of detail; point filtering
  // of a magnified pair reads its texels in eight lanes.
  if (!wideLanesEnabled()) GTEST_SKIP() << "the processor has no AVX2 and FMA";
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Sampling {
    const char* name;
    uint32_t format, width, height, pad, levels, maxMipLevel;
    uint32_t magFilter, minFilter, mipFilter;
    float lodBias = 0.0f;
  };
  const uint32_t P = D3DTEXF_POINT, L = D3DTEXF_LINEAR, N = D3DTEXF_NONE;
  const Sampling kSamplings[] = {
      {"one level, trilinear", D3DFMT_A8R8G8B8, 64, 64, 0, 1, 0, L, L, L},
      {"one level, linear, point mips", D3DFMT_X8R8G8B8, 64, 32, 3, 1, 0, L, L, P},
      {"one level, point, linear mips", D3DFMT_A8R8G8B8, 32, 64, 0, 1, 0, P, P, L},
      {"one level, point, no mips", D3DFMT_A8R8G8B8, 64, 64, 5, 1, 0, P, P, N},
      {"one level, point without alpha", D3DFMT_X8R8G8B8, 64, 64, 0, 1, 0, P, P, N},
      {"one level, point magnified, linear minified", D3DFMT_A8R8G8B8, 64, 64, 0, 1, 0, P, L, L},
      {"seven levels, the last the most detailed allowed", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 6, L, L, L},
      {"seven levels, past the last allowed", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 40, P, P, L},
      {"seven levels, point, no mips", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 0, P, P, N},
      {"seven levels, point, the second most detailed", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 1, P, P, P},
      {"no power of two, point", D3DFMT_A8R8G8B8, 40, 24, 0, 1, 0, P, P, N},
      {"all levels, trilinear", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 0, L, L, L},
      {"all levels, trilinear without alpha, padded", D3DFMT_X8R8G8B8, 64, 64, 2, 7, 0, L, L, L},
      {"all levels, non-square, trilinear", D3DFMT_A8R8G8B8, 64, 16, 0, 7, 0, L, L, L},
      {"four levels, the second most detailed, trilinear", D3DFMT_A8R8G8B8, 64, 64, 0, 4, 1, L, L, L},
      {"all levels, linear, point mips", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 0, L, L, P},
      {"all levels, point magnified, linear minified", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 0, P, L, L},
      {"all levels, trilinear, sharpened", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 0, L, L, L, -0.75f},
      {"all levels, trilinear, blurred", D3DFMT_A8R8G8B8, 64, 64, 0, 7, 0, L, L, L, 1.5f},
      {"all levels of 16 bits, trilinear", D3DFMT_R5G6B5, 64, 64, 0, 7, 0, L, L, L},
      {"no power of two, all levels, trilinear", D3DFMT_A8R8G8B8, 40, 24, 0, 6, 0, L, L, L},
  };
  struct Case {
    const char* name;
    QuadSteps a, b;
  };
  // Steps in texture coordinates: 1/64 is one texel of a 64-texel level 0.
  const Case kCases[] = {
      {"magnified", {0.1f, 0.2f, 0.002f, 0.0f, 0.0f, 0.003f}, {0.3f, 0.2f, 0.001f, 0.001f, 0.0f, 0.002f}},
      {"on texel edges", {0.015625f, 0.03125f, 0.015625f, 0.0f, 0.0f, 0.015625f},
       {0.5f - 1e-7f, 0.5f + 1e-7f, 0.0078125f, 0.0f, 0.0f, 0.0078125f}},
      {"minified", {0.1f, 0.2f, 0.05f, 0.01f, 0.0f, 0.04f}, {0.5f, 0.6f, 0.3f, 0.02f, 0.01f, 0.25f}},
      {"one footprint, minified", {0.1f, 0.2f, 0.05f, 0.01f, 0.0f, 0.04f}, {0.7f, 0.9f, 0.05f, 0.01f, 0.0f, 0.04f}},
      {"on level boundaries", {0.1f, 0.2f, 0.03125f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.2f, 0.0625f, 0.0f, 0.0f, 0.0f}},
      {"magnified beside minified", {0.1f, 0.2f, 0.004f, 0.0f, 0.0f, 0.004f}, {0.4f, 0.1f, 0.2f, 0.0f, 0.0f, 0.3f}},
      {"negative and beyond the texture", {-3.7f, 5.2f, 0.002f, 0.0f, 0.0f, 0.003f},
       {9.3f, -0.4f, 0.0f, 0.2f, 0.3f, 0.0f}},
      {"huge", {1e9f, -1e9f, 0.001f, 0.0f, 0.0f, 0.001f}, {-3e7f, 2e7f, 1e12f, 0.0f, 0.0f, 1e12f}},
      {"no number", {0.1f, 0.2f, inf, 0.0f, 0.0f, 0.0f}, {nan, 0.4f, 0.001f, 0.0f, 0.0f, 0.001f}},
  };
  for (const Sampling& g : kSamplings) {
    MippedTexture tex(g.width, g.height, g.pad, g.format);
    tex.view.levelCount = g.levels;
    for (const uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR, D3DTADDRESS_BORDER}) {
      DrawSnapshot d;
      writeDefaultSamplerStates(d.samplerStates[0]);
      uint32_t* ss = d.samplerStates[0];
      ss[D3DSAMP_MAGFILTER] = g.magFilter;
      ss[D3DSAMP_MINFILTER] = g.minFilter;
      ss[D3DSAMP_MIPFILTER] = g.mipFilter;
      ss[D3DSAMP_MAXMIPLEVEL] = g.maxMipLevel;
      std::memcpy(&ss[D3DSAMP_MIPMAPLODBIAS], &g.lodBias, sizeof(float));
      ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = address;
      ss[D3DSAMP_BORDERCOLOR] = 0x80402010u;
      d.textures[0] = tex.view;
      const SamplerSetup made = makeSamplerSetup(d, 0);
      SamplerSetup fourLanes = made;
      fourLanes.needsLod = true;
      fourLanes.plainTrilinear = false;
      fourLanes.pairLevels = 0;
      for (const Case& c : kCases) {
        for (const bool readAlpha : {false, true}) {
          float fast[64], reference[64];
          samplePairAndQuads(made, c.a, c.b, readAlpha, fast);
          samplePairAndQuads(fourLanes, c.a, c.b, readAlpha, reference);
          // Without readAlpha the pair's alpha lanes are not a colour.
          const size_t skipped = readAlpha ? 0 : 8;
          EXPECT_EQ(0, std::memcmp(fast, reference, 24 * sizeof(float)))
              << g.name << ", " << c.name << ", address " << address << ", alpha " << readAlpha;
          EXPECT_EQ(0, std::memcmp(fast + 24 + skipped, reference + 24 + skipped, (40 - skipped) * sizeof(float)))
              << g.name << ", " << c.name << ", address " << address << ", alpha " << readAlpha;
        }
      }
    }
  }
}

// byteToUnit of bytes first .. first + 7.
KRO_AVX2 void eightBytesToUnit(int first, float out[8]) {
  const WideInts bytes = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  _mm256_storeu_ps(out, byteToUnit(bytes));
}

TEST(RasterSpecialisedPaths, EightLaneBytesAreTheQuotientsBy255) {
  if (!wideLanesEnabled()) GTEST_SKIP() << "the processor has no AVX2 and FMA";
  for (int first = 0; first < 256; first += 8) {
    float wide[8];
    eightBytesToUnit(first, wide);
    for (int i = 0; i < 8; ++i) {
      const float quotient = static_cast<float>(first + i) / 255.0f;
      EXPECT_EQ(0, std::memcmp(&quotient, &wide[i], sizeof(float))) << "byte " << first + i;
    }
  }
}

}  // namespace
}  // namespace kro
