// The scenes of the rasteriser benchmarks, built once and drawn by the
// software device (bench/render/raster.cpp) and, from the same vertices, textures and
// camera, by OpenGL (bench/render/raster_peer.cpp).
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d9/default_states.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"

namespace kro {
namespace raster_bench {

// Every frame starts from this colour, depth 1 and stencil 0.
constexpr uint32_t kClearColor = 0xFF303030u;

// Its bytes go to the rasteriser as they stand, so field order and size must match vertex format
// 0x242 and the 32-byte stride: position 12, colour 4, two texture coordinate pairs 16. The first
// pair tiles the base and normal maps, the second spans the lightmap.
struct RoomVertex {
  float x, y, z;
  uint32_t color;
  float u0, v0, u1, v1;
};

// Already in pixels, with `rhw` marking it as transformed, so no matrix applies. The 28 bytes
// match format 0x144: four position floats, the diffuse colour and one coordinate pair.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

// `view` holds raw pointers into the buffers of `levels`. Moving an Image keeps those buffers and
// so the pointers; a copy's view would still point into the source's texels and dangle once the
// source is gone.
struct Image {
  std::vector<std::vector<uint32_t>> levels;
  TextureView view;
};

// A texture with its whole mip chain, texels from f(x, y, size).
template <typename F>
Image makeTexture(uint32_t size, F f) {
  Image img;
  // `size` must be a power of two so that the halved `s` here agrees with `size >> i` below. 256
  // gives nine levels, 256 down to 1; after 1 the division yields 0 and the loop ends.
  for (uint32_t s = size; s >= 1; s /= 2) {
    std::vector<uint32_t> level(s * s);
    for (uint32_t y = 0; y < s; ++y) {
      // Smaller levels pick texels of the full-size pattern rather than averaging them: at size
      // 256 and s 64, x = 3 asks f for column 12.
      for (uint32_t x = 0; x < s; ++x) level[y * s + x] = f(x * size / s, y * size / s, size);
    }
    img.levels.push_back(std::move(level));
  }
  img.view.format = D3DFMT_A8R8G8B8;
  img.view.width = img.view.height = size;
  img.view.levelCount = static_cast<uint32_t>(img.levels.size());
  // Pointers are taken once all levels are stored, with a pitch of four bytes a texel and no
  // padding between rows.
  for (uint32_t i = 0; i < img.view.levelCount; ++i) {
    const uint32_t s = size >> i;
    img.view.levels[i] = SurfaceView{D3DFMT_A8R8G8B8, s, s, s * 4, reinterpret_cast<uint8_t*>(img.levels[i].data())};
  }
  return img;
}

// out = a times b, both row by row. `out` must not overlap either input, because it is written
// while they are still being read.
inline void multiply(const float a[16], const float b[16], float out[16]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    }
  }
}

// Camera in the room's middle, looking along +z and a little down; 60 degrees
// wide. Row-vector matrices (a point times view times projection), row by row.
struct RoomCamera {
  float view[16];
  float projection[16];
  float viewProjection[16];
};

inline RoomCamera roomCamera(uint32_t width, uint32_t height) {
  RoomCamera c{};
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // 0.5 is half the vertical angle in radians. At 4:3, ys is about 1.83 and xs about 1.37, which
  // keeps pixels square.
  const float ys = 1.0f / std::tan(0.5f), xs = ys / aspect, zn = 0.1f, zf = 100.0f;
  const float view[16] = {1, 0, 0, 0, 0, 0.97f, 0.24f, 0, 0, -0.24f, 0.97f, 0, 0, -4.0f, 4.0f, 1};
  // The 1 in the third row copies view z into w. After the divide, depth runs from 0 at zn to 1 at
  // zf: z = 0.1 gives 0 and z = 100 gives 1, matching the viewport's range.
  const float proj[16] = {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
  std::memcpy(c.view, view, sizeof(view));
  std::memcpy(c.projection, proj, sizeof(proj));
  multiply(view, proj, c.viewProjection);
  return c;
}

struct World {
  std::vector<RoomVertex> roomVertices;
  std::vector<uint16_t> roomIndices;
  std::vector<ScreenVertex> quads;
  std::vector<RoomVertex> volumes;
  Image base, lightmap, normals, sprite;
  ShaderProgram bumpVs, bumpPs;

  World() {
    // Six walls of a 20 x 8 x 20 room, each a 41 x 41 grid of quads.
    const int n = 41;
    const float half = 10.0f, height = 8.0f;
    // A wall has 42 x 42 = 1,764 vertices, so six make 10,584, which 16-bit indices can still
    // reach. A much larger `n` would wrap them: the total must stay within 65,536.
    for (int face = 0; face < 6; ++face) {
      const uint16_t first = static_cast<uint16_t>(roomVertices.size());
      for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
          const float a = -1.0f + 2.0f * i / n, b = -1.0f + 2.0f * j / n;
          float p[3];
          // Opposite walls flip the sign of one axis, so the single index pattern below winds all
          // six the same way when seen from inside the room.
          switch (face) {
            case 0: p[0] = a * half; p[1] = height * 0.5f * (b + 1); p[2] = half; break;
            case 1: p[0] = -a * half; p[1] = height * 0.5f * (b + 1); p[2] = -half; break;
            case 2: p[0] = half; p[1] = height * 0.5f * (b + 1); p[2] = -a * half; break;
            case 3: p[0] = -half; p[1] = height * 0.5f * (b + 1); p[2] = a * half; break;
            case 4: p[0] = a * half; p[1] = 0.0f; p[2] = b * half; break;
            default: p[0] = a * half; p[1] = height; p[2] = -b * half; break;
          }
          // The first coordinate pair runs from -4 to 4, eight repeats of the texture across a
          // wall; the second runs from 0 to 1, laying the lightmap over it once.
          roomVertices.push_back({p[0], p[1], p[2], 0xFFFFFFFFu, a * 4, b * 4, (a + 1) * 0.5f, (b + 1) * 0.5f});
        }
      }
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const uint16_t v = static_cast<uint16_t>(first + j * (n + 1) + i);
          // Both triangles run clockwise seen from inside, which Direct3D's default culling keeps.
          // The first quad of the first wall gives 0, 42, 43 and 0, 43, 1.
          const uint16_t quad[6] = {v, static_cast<uint16_t>(v + n + 1), static_cast<uint16_t>(v + n + 2),
                                    v, static_cast<uint16_t>(v + n + 2), static_cast<uint16_t>(v + 1)};
          roomIndices.insert(roomIndices.end(), quad, quad + 6);
        }
      }
    }
    base = makeTexture(256, [](uint32_t x, uint32_t y, uint32_t) {
      return 0xFF000000u | ((x ^ y) & 0xFF) << 16 | ((x * 3) & 0xFF) << 8 | (y & 0xFF);
    });
    lightmap = makeTexture(64, [](uint32_t x, uint32_t y, uint32_t) {
      const uint32_t l = 64 + (x + y) * 2;
      return 0xFF000000u | l * 0x010101u;
    });
    // `c` packs a component from -1..1 into a byte: 0 becomes 127 and 0.5 becomes 191. The pixel
    // shader's sign modifier on r0 undoes this before the dot product.
    normals = makeTexture(128, [](uint32_t x, uint32_t y, uint32_t) {
      const float nx = std::sin(x * 0.2f) * 0.5f, ny = std::cos(y * 0.2f) * 0.5f;
      const auto c = [](float v) { return static_cast<uint32_t>((v * 0.5f + 0.5f) * 255.0f); };
      return 0xFF000000u | c(nx) << 16 | c(ny) << 8 | 0xE0u;
    });
    // Alpha falls with the squared distance from texel (16, 16): 255 there, 0 from 16 texels out,
    // so the quad's edges fade away.
    sprite = makeTexture(32, [](uint32_t x, uint32_t y, uint32_t) {
      const int dx = static_cast<int>(x) - 16, dy = static_cast<int>(y) - 16;
      const int a = std::max(0, 255 - (dx * dx + dy * dy));
      return static_cast<uint32_t>(a) << 24 | 0xFFC080u;
    });
    // 2,000 screen quads of 64 x 64 pixels, spread by a fixed sequence over 1024 x 768.
    uint32_t state = 1;
    // A linear congruential step whose bits 16 to 30 become a float from 0 to 1, both ends
    // included. From state 1 the first value is 41 / 32767, so the first x is about 1.2. The
    // volumes continue the same sequence: adding a call or changing the quad count moves them too.
    auto next = [&state]() {
      state = state * 214013u + 2531011u;
      return static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int q = 0; q < 2000; ++q) {
      const float x = next() * 960, y = next() * 704;
      // The random part fills at most the low 24 bits, so vertex alpha stays 0x80, about half, for
      // every quad.
      const uint32_t c = 0x80000000u | static_cast<uint32_t>(next() * 0xFFFFFF);
      const ScreenVertex a{x, y, 0.5f, 1, c, 0, 0}, b{x + 64, y, 0.5f, 1, c, 1, 0}, d{x + 64, y + 64, 0.5f, 1, c, 1, 1},
          e{x, y + 64, 0.5f, 1, c, 0, 1};
      quads.insert(quads.end(), {a, b, d, a, d, e});
    }
    // Shadow volumes: 150 boxes from the ceiling down to below the floor.
    for (int v = 0; v < 150; ++v) {
      // A centre lies within 9 of the middle and `s` is at most 0.8, so a box reaches 9.8 at most
      // and stays inside the walls at 10.
      const float cx = next() * 18 - 9, cz = next() * 18 - 9, s = 0.3f + next() * 0.5f;
      const float y0 = -1.0f, y1 = 7.0f;
      const float p[8][3] = {{cx - s, y0, cz - s}, {cx + s, y0, cz - s}, {cx + s, y0, cz + s}, {cx - s, y0, cz + s},
                             {cx - s, y1, cz - s}, {cx + s, y1, cz - s}, {cx + s, y1, cz + s}, {cx - s, y1, cz + s}};
      // All twelve triangles wind clockwise seen from outside the box. The two-sided stencil pass
      // tells front faces from back faces by this, so one reversed triangle would upset its
      // counts.
      const int faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                                {1, 5, 6}, {1, 6, 2}, {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}};
      for (const auto& f : faces) {
        for (int k = 0; k < 3; ++k) volumes.push_back({p[f[k]][0], p[f[k]][1], p[f[k]][2], 0, 0, 0, 0, 0});
      }
    }
    // Builds a destination token. `shift` is a four-bit signed power of two scaling the result: 1
    // doubles it, and -1, stored as 15, halves it.
    const auto dst = [](uint32_t type, uint32_t n, uint32_t mask = 0xF, bool sat = false, int shift = 0) {
      return paramRegister(type, n) | (mask << kDstWriteMaskShift) | (sat ? kDstModSaturate << kDstModShift : 0u) |
             ((static_cast<uint32_t>(shift) & 0xFu) << kDstShiftShift);
    };
    const auto src = [](uint32_t type, uint32_t n, uint32_t mod = 0) {
      return paramRegister(type, n) | kSrcSwizzleIdentity | (mod << kSrcModShift);
    };
    // The second argument of instrToken is the number of parameter tokens that follow and must
    // change with them. m4x4 reads c0 to c3, which Frame::reset fills. The first coordinate pair
    // goes out twice, for the normal and base maps, and the second once, for the lightmap.
    const std::vector<uint32_t> vs = {
        shaderVersionToken(false, 1, 1),
        instrToken(kOpDcl, 2), dclToken(0, 0), dst(kRegInput, 0),
        instrToken(kOpDcl, 2), dclToken(5, 0), dst(kRegInput, 1),
        instrToken(kOpDcl, 2), dclToken(5, 1), dst(kRegInput, 2),
        instrToken(kOpM4x4, 3), dst(kRegRastOut, 0), src(kRegInput, 0), src(kRegConst, 0),
        instrToken(kOpMov, 2), dst(kRegTexCrdOut, 0), src(kRegInput, 1),
        instrToken(kOpMov, 2), dst(kRegTexCrdOut, 1), src(kRegInput, 1),
        instrToken(kOpMov, 2), dst(kRegTexCrdOut, 2), src(kRegInput, 2),
        kShaderEndToken};
    // Computes base x saturate(normal . c0) x lightmap x 2. Registers r0, r1 and r2 take texture
    // stages 0, 1 and 2, so roomBump must bind normals, base and lightmap in that order.
    const std::vector<uint32_t> ps = {
        shaderVersionToken(true, 1, 4),
        instrToken(kOpTex, 2), dst(kRegTemp, 0), src(kRegTexture, 0),
        instrToken(kOpTex, 2), dst(kRegTemp, 1), src(kRegTexture, 1),
        instrToken(kOpTex, 2), dst(kRegTemp, 2), src(kRegTexture, 2),
        instrToken(kOpDp3, 3), dst(kRegTemp, 3, 0xF, true), src(kRegTemp, 0, kSrcModSign), src(kRegConst, 0),
        instrToken(kOpMul, 3), dst(kRegTemp, 0), src(kRegTemp, 1), src(kRegTemp, 3),
        instrToken(kOpMul, 3), dst(kRegTemp, 0, 0xF, false, 1), src(kRegTemp, 0), src(kRegTemp, 2),
        kShaderEndToken};
    decodeShader(vs.data(), vs.size(), bumpVs);
    decodeShader(ps.data(), ps.size(), bumpPs);
  }
};

// Built on the first call and shared by all frames afterwards, so that first call carries the cost
// of building the scenes.
inline World& world() {
  static World w;
  return w;
}

// A frame's buffers and the draw state aimed at them. Call reset first, then clear, then a scene
// method; the scene methods change states and leave them set. `draw` points into this object's
// vectors, so a copied Frame needs its own reset before it draws.
struct Frame {
  std::vector<uint32_t> color;
  std::vector<uint32_t> depth;
  DrawSnapshot draw;
  std::vector<float> vsConstants = std::vector<float>(256 * 4, 0.0f);
  std::vector<float> psConstants = std::vector<float>(8 * 4, 0.0f);
  uint32_t width, height;

  // Sizes come from the parameters because `width` and `height` are declared last and are not yet
  // set when the buffers are built.
  Frame(uint32_t w, uint32_t h) : color(w * h), depth(w * h), width(w), height(h) {}

  // The device's defaults (unlit, linear filtering), then the room's camera.
  void reset() {
    // Replaces textures, streams, shaders and states but leaves the pixels alone. renderFrame
    // relies on that to keep the room's depth between its two passes.
    DrawSnapshot& d = draw;
    d = DrawSnapshot{};
    writeDefaultRenderStates(d.renderStates, true);
    d.renderStates[D3DRS_LIGHTING] = 0;  // the room's vertices carry their own colour
    for (int s = 0; s < kRasterStageCount; ++s) {
      writeDefaultStageStates(d.stageStates[s], s);
      uint32_t* ss = d.samplerStates[s];
      writeDefaultSamplerStates(ss);
      ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = ss[D3DSAMP_MIPFILTER] = D3DTEXF_LINEAR;
    }
    d.renderTarget = SurfaceView{D3DFMT_X8R8G8B8, width, height, width * 4, reinterpret_cast<uint8_t*>(color.data())};
    d.depthStencil = SurfaceView{D3DFMT_D24S8, width, height, width * 4, reinterpret_cast<uint8_t*>(depth.data())};
    d.viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    d.vertexConstants = vsConstants.data();
    d.pixelConstants = psConstants.data();
    const RoomCamera camera = roomCamera(width, height);
    for (int i = 0; i < 16; ++i) {
      // i % 5 == 0 picks 0, 5, 10 and 15, the diagonal, making the world matrix the identity.
      d.world.m[i / 4][i % 4] = (i % 5 == 0) ? 1.0f : 0.0f;
      d.view.m[i / 4][i % 4] = camera.view[i];
      d.projection.m[i / 4][i % 4] = camera.projection[i];
    }
    const float* wvp = camera.viewProjection;
    for (int r = 0; r < 4; ++r) {
      // Transposed on purpose: m4x4 takes the dot product of the position with each constant
      // register, so a register must hold a column of the row-vector matrix.
      for (int c = 0; c < 4; ++c) vsConstants[4 * r + c] = wvp[4 * c + r];
    }
  }

  // Uses the targets and viewport that reset stored. 7 is the sum of the Direct3D clear flags for
  // target (1), depth (2) and stencil (4).
  void clear() {
    rasterClear(draw.renderTarget, draw.depthStencil, draw.viewport, nullptr, 0, 7, kClearColor, 1.0f, 0);
  }

  // Draws the 20,172 triangles of the walls with whatever textures, stages and shaders the caller
  // has set.
  void drawRoom() {
    World& w = world();
    draw.fvf = 0x242;  // XYZ | DIFFUSE | TEX2, stride 32
    draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(w.roomVertices.data()),
                                   w.roomVertices.size() * sizeof(RoomVertex), sizeof(RoomVertex)};
    draw.indices = w.roomIndices.data();
    draw.indexSize = 2;
    draw.indexCount = static_cast<uint32_t>(w.roomIndices.size());
    draw.primitiveType = D3DPT_TRIANGLELIST;
    draw.primitiveCount = draw.indexCount / 3;
    rasterDraw(draw);
  }

  // Stage 0 multiplies the base texture by the white vertex colour; stage 1 multiplies that by the
  // lightmap and doubles it, so a lightmap value near 128 leaves the base as it is. Stage 1's
  // alpha passes stage 0's through.
  void roomFixedFunction() {
    World& w = world();
    draw.textures[0] = w.base.view;
    draw.textures[1] = w.lightmap.view;
    uint32_t* st0 = draw.stageStates[0];
    st0[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    st0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    st0[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    uint32_t* st1 = draw.stageStates[1];
    st1[D3DTSS_COLOROP] = D3DTOP_MODULATE2X;
    st1[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    draw.samplerStates[1][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    drawRoom();
  }

  void roomBump() {
    World& w = world();
    draw.textures[0] = w.normals.view;
    draw.textures[1] = w.base.view;
    draw.textures[2] = w.lightmap.view;
    draw.samplerStates[2][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    // Close to unit length (about 0.998), so the shader's dot product is nearly the cosine of the
    // angle to the light. It lands in c0, through the pointer reset stored.
    const float light[4] = {0.3f, 0.5f, 0.81f, 0};
    std::memcpy(psConstants.data(), light, 16);
    draw.vertexShader = &w.bumpVs;
    draw.pixelShader = &w.bumpPs;
    drawRoom();
  }

  void screenQuads() {
    World& w = world();
    // All quads share depth 0.5 and overlap, so their order in the buffer alone decides the
    // blended picture.
    draw.renderStates[D3DRS_ZENABLE] = 0;
    draw.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
    draw.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    draw.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    draw.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
    draw.textures[0] = w.sprite.view;
    draw.stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    draw.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
    draw.stageStates[0][D3DTSS_COLORARG2] = draw.stageStates[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    draw.fvf = 0x144;
    draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(w.quads.data()),
                                   w.quads.size() * sizeof(ScreenVertex), sizeof(ScreenVertex)};
    draw.indices = nullptr;
    draw.primitiveType = D3DPT_TRIANGLELIST;
    draw.primitiveCount = static_cast<uint32_t>(w.quads.size() / 3);
    rasterDraw(draw);
  }

  // Counts volumes by depth failure: hidden back faces add one and hidden front faces take one
  // away. A surface inside a box hides just its back, giving 1; a box wholly behind a surface
  // gives 0. Needs the room's depth already in the buffer.
  void shadowVolumes() {
    World& w = world();
    uint32_t* rs = draw.renderStates;
    rs[D3DRS_ZWRITEENABLE] = 0;
    rs[D3DRS_ZFUNC] = D3DCMP_LESS;
    rs[D3DRS_COLORWRITEENABLE] = 0;
    // Both facings must reach the stencil test in the one draw, as each has its own operation.
    rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    rs[D3DRS_STENCILENABLE] = 1;
    rs[D3DRS_TWOSIDEDSTENCILMODE] = 1;
    // DECR and INCR wrap rather than clamp, so the order of triangles does not matter: a front
    // face drawn first takes 0 to 255 and the back face brings it back to 0.
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_DECR;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_INCR;
    draw.textures[0] = draw.textures[1] = TextureView{};
    draw.fvf = 0x242;
    draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(w.volumes.data()),
                                   w.volumes.size() * sizeof(RoomVertex), sizeof(RoomVertex)};
    draw.indices = nullptr;
    draw.primitiveType = D3DPT_TRIANGLELIST;
    draw.primitiveCount = static_cast<uint32_t>(w.volumes.size() / 3);
    rasterDraw(draw);
  }
};

// CRC-32 of the colour and depth-stencil buffers: the shadow pass writes stencil only.
inline uint32_t frameChecksum(const Frame& f) {
  const auto crc = [](uLong sum, const std::vector<uint32_t>& v) {
    // The whole 32-bit words are summed, including the colour buffer's unused top byte, so that
    // byte has to match between thread counts as well.
    return crc32(sum, reinterpret_cast<const Bytef*>(v.data()), uInt(v.size() * sizeof(uint32_t)));
  };
  return uint32_t(crc(crc(crc32(0, Z_NULL, 0), f.color), f.depth));
}

// The checksum of the frame `render` draws on `threads` raster threads.
template <typename Render>
uint32_t threadsChecksum(int threads, uint32_t width, uint32_t height, Render render) {
  rasterSetThreadCount(threads);
  // A new Frame for each call, so nothing drawn at one thread count can carry over and hide a
  // difference at another.
  Frame frame(width, height);
  render(frame);
  rasterSetThreadCount(0);
  return frameChecksum(frame);
}

// Sets `one` to the checksum of the frame one raster thread draws and checks
// that every count in `counts` draws the same; false, with the count that
// does not named on stderr after `name`, otherwise.
template <typename Render>
bool sameAtEveryCount(const char* name, const std::vector<int>& counts, uint32_t width, uint32_t height, Render render,
                      uint32_t& one) {
  one = threadsChecksum(1, width, height, render);
  for (const int threads : counts) {
    // A count of 1 is skipped because the reference was just drawn that way. The check stops at
    // the first mismatch, and `one` holds the reference in either case.
    if (threads > 1 && threadsChecksum(threads, width, height, render) != one) {
      std::fprintf(stderr, "%s: %d threads draw another picture than 1 thread\n", name, threads);
      return false;
    }
  }
  return true;
}

// The thread counts both benchmarks sweep: 1, 2 and 4 and one per core,
// those up to the core count.
inline std::vector<int> threadSweep(int cores) {
  std::vector<int> counts;
  for (const int n : {1, 2, 4, cores}) {
    // Drops counts above `cores` and repeats: 6 cores give 1, 2, 4, 6 and 2 cores give 1, 2.
    // `cores` must be at least 1, since 0 would put a count of 0 in the list.
    if (n <= cores && std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

// The values index kSceneNames, so both lists must keep the same order.
enum Scene { kRoom, kBump, kQuads, kShadow };
inline const char* const kSceneNames[] = {"room_fixed_function", "room_ps14_bump", "alpha_quads_2000",
                                          "room_shadow_volumes"};

inline void renderFrame(Frame& f, int scene) {
  f.reset();
  f.clear();
  switch (scene) {
    case kRoom: f.roomFixedFunction(); break;
    case kBump: f.roomBump(); break;
    case kQuads: f.screenQuads(); break;
    default:
      // The room goes first to fill the depth buffer. The second reset restores default states for
      // the volumes, and there is no second clear because that would erase the depth they are
      // tested against.
      f.roomFixedFunction();
      f.reset();
      f.shadowVolumes();
      break;
  }
}

}  // namespace raster_bench
}  // namespace kro
