// Helpers for the rasteriser's golden-image tests: owned colour and depth
// surfaces, a snapshot with Direct3D 9's default states, and vertex builders.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/default_states.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/shader/bytecode.h"

namespace kro {
namespace rastertest {

inline uint32_t floatBits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  return u;
}

struct Surface {
  std::vector<uint8_t> memory;
  SurfaceView view;
  Surface(uint32_t format, uint32_t w, uint32_t h, uint32_t bytes) : memory(static_cast<size_t>(w) * h * bytes, 0) {
    view.format = format;
    view.width = w;
    view.height = h;
    view.pitch = w * bytes;
    view.bits = memory.data();
  }
  uint32_t pixel(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, memory.data() + static_cast<size_t>(y) * view.pitch + static_cast<size_t>(x) * 4, 4);
    return v;
  }
  void setPixel(int x, int y, uint32_t v) {
    std::memcpy(memory.data() + static_cast<size_t>(y) * view.pitch + static_cast<size_t>(x) * 4, &v, 4);
  }
};

// A texture of one level whose texels are given A8R8G8B8.
struct Texture {
  std::vector<uint32_t> texels;
  TextureView view;
  Texture(uint32_t w, uint32_t h, std::vector<uint32_t> data) : texels(std::move(data)) {
    view.format = D3DFMT_A8R8G8B8;
    view.width = w;
    view.height = h;
    view.levelCount = 1;
    view.levels[0] = SurfaceView{D3DFMT_A8R8G8B8, w, h, w * 4, reinterpret_cast<uint8_t*>(texels.data())};
  }
};

// A colour target, a D24S8 depth-stencil surface and a snapshot with the
// device's default states drawing into them.
struct Scene {
  Surface color;
  Surface depth;
  DrawSnapshot draw;
  std::vector<float> vsConstants = std::vector<float>(256 * 4, 0.0f);
  std::vector<float> psConstants = std::vector<float>(8 * 4, 0.0f);

  Scene(uint32_t w, uint32_t h) : color(D3DFMT_A8R8G8B8, w, h, 4), depth(D3DFMT_D24S8, w, h, 4) {
    DrawSnapshot& d = draw;
    writeDefaultRenderStates(d.renderStates, true);
    for (int s = 0; s < kRasterStageCount; ++s) {
      writeDefaultStageStates(d.stageStates[s], s);
      writeDefaultSamplerStates(d.samplerStates[s]);
    }
    for (int i = 0; i < 4; ++i) {
      d.world.m[i][i] = d.view.m[i][i] = d.projection.m[i][i] = 1.0f;
    }
    d.renderTarget = color.view;
    d.depthStencil = depth.view;
    d.viewport = D3DVIEWPORT9{0, 0, w, h, 0.0f, 1.0f};
    d.vertexConstants = vsConstants.data();
    d.pixelConstants = psConstants.data();
  }

  void clear(uint32_t argb, float z = 1.0f, uint32_t stencil = 0) {
    rasterClear(color.view, depth.view, draw.viewport, nullptr, 0,
                D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, argb, z, stencil);
  }

  // Draws with the untextured pass-through stage 0 (diffuse only).
  void diffuseOnly() {
    draw.stageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    draw.stageStates[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
    draw.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    draw.stageStates[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
  }

  uint32_t stencilAt(int x, int y) const { return depth.pixel(x, y) & 0xFFu; }
  uint32_t depthAt(int x, int y) const { return depth.pixel(x, y) >> 8; }
};

// The screen vertex of the 2D draws: x, y, z, rhw, colour, u, v (FVF 0x144).
struct ScreenVertex144 {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

// Draws pre-transformed vertices of FVF 0x144 from user memory.
inline bool drawScreen(Scene& s, uint32_t type, const std::vector<ScreenVertex144>& v, uint32_t primitives) {
  s.draw.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  s.draw.declarationCount = 0;
  s.draw.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(ScreenVertex144),
                                   sizeof(ScreenVertex144)};
  s.draw.primitiveType = type;
  s.draw.primitiveCount = primitives;
  s.draw.indices = nullptr;
  s.draw.startVertex = 0;
  return rasterDraw(s.draw);
}

// An axis-aligned screen rectangle [x1, x2) x [y1, y2) in pixels as a fan:
// edges at half-pixel positions cover exactly those pixels.
inline std::vector<ScreenVertex144> screenRect(float x1, float y1, float x2, float y2, float z, uint32_t color,
                                               float u1 = 0, float v1 = 0, float u2 = 1, float v2 = 1) {
  return {{x1 - 0.5f, y1 - 0.5f, z, 1, color, u1, v1},
          {x2 - 0.5f, y1 - 0.5f, z, 1, color, u2, v1},
          {x2 - 0.5f, y2 - 0.5f, z, 1, color, u2, v2},
          {x1 - 0.5f, y2 - 0.5f, z, 1, color, u1, v2}};
}

inline int channelOf(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// True when every channel of a and b differs by at most tolerance.
inline bool nearColor(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s < 32; s += 8) {
    const int d = channelOf(a, s) - channelOf(b, s);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace rastertest
}  // namespace kro
