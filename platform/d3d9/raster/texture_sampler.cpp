// Texture addressing, filtering and mip selection.
#include "platform/d3d9/raster/texture_sampler.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/raster/surface_format.h"

namespace kro {
namespace {

// Coordinates are clamped to this many texels before conversion to integers,
// so NaN or huge coordinates never reach an unclamped float-to-int conversion.
constexpr float kCoordLimit = 16777216.0f;

struct ByteTable {
  float v[256];
  ByteTable() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
  }
};
const ByteTable kByte;

// floor for values clamped to kCoordLimit, without a library call.
inline int floorToInt(float t) {
  const int i = static_cast<int>(t);
  return t < static_cast<float>(i) ? i - 1 : i;
}

inline float clampCoord(float t) {
  if (!(t >= -kCoordLimit)) return -kCoordLimit;  // NaN lands here too
  return t > kCoordLimit ? kCoordLimit : t;
}

// Texel index i of a row of n texels under an addressing mode; -1 for border.
inline int addressTexel(int i, int n, uint32_t mode) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      int m = i % (2 * n);
      if (m < 0) m += 2 * n;
      return m < n ? m : 2 * n - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return i < 0 ? 0 : n - 1;
    case D3DTADDRESS_BORDER: return -1;
    case D3DTADDRESS_MIRRORONCE: {
      const int m = i < 0 ? -i - 1 : i;
      return m >= n ? n - 1 : m;
    }
    default: {
      if ((n & (n - 1)) == 0) return i & (n - 1);
      const int m = i % n;
      return m < 0 ? m + n : m;
    }
  }
}

struct Level {
  const SurfaceView* surface;
  uint32_t format;
  uint32_t bytes;
  int width;
  int height;
};

inline void readTexel(const Level& l, const SamplerSetup& s, int tx, int ty, float out[4]) {
  if (tx < 0 || ty < 0) {
    std::memcpy(out, s.border, sizeof(s.border));
    return;
  }
  const uint8_t* p = l.surface->bits + static_cast<size_t>(ty) * l.surface->pitch + static_cast<size_t>(tx) * l.bytes;
  if (l.bytes == 4) {
    uint32_t c = 0;
    std::memcpy(&c, p, 4);
    out[0] = kByte.v[(c >> 16) & 0xFF];
    out[1] = kByte.v[(c >> 8) & 0xFF];
    out[2] = kByte.v[c & 0xFF];
    out[3] = l.format == D3DFMT_A8R8G8B8 ? kByte.v[c >> 24] : 1.0f;
    return;
  }
  decodeColor(l.format, p, out);
}

void sampleLevel(const Level& l, const SamplerSetup& s, bool linear, float u, float v, float out[4]) {
  const float tu = clampCoord(u * static_cast<float>(l.width));
  const float tv = clampCoord(v * static_cast<float>(l.height));
  if (!linear) {
    const int x = addressTexel(floorToInt(tu), l.width, s.addressU);
    const int y = addressTexel(floorToInt(tv), l.height, s.addressV);
    readTexel(l, s, x, y, out);
    return;
  }
  const int x = floorToInt(tu - 0.5f);
  const int y = floorToInt(tv - 0.5f);
  const float au = (tu - 0.5f) - static_cast<float>(x);
  const float av = (tv - 0.5f) - static_cast<float>(y);
  // The 2 x 2 footprint's rows and columns, each addressed once.
  const int x0 = addressTexel(x, l.width, s.addressU), x1 = addressTexel(x + 1, l.width, s.addressU);
  const int y0 = addressTexel(y, l.height, s.addressV), y1 = addressTexel(y + 1, l.height, s.addressV);
  if (l.bytes == 4 && x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0) {
    // The 32-bit formats, channel by channel straight from the texels.
    const uint8_t* row0 = l.surface->bits + static_cast<size_t>(y0) * l.surface->pitch;
    const uint8_t* row1 = l.surface->bits + static_cast<size_t>(y1) * l.surface->pitch;
    uint32_t c00 = 0, c10 = 0, c01 = 0, c11 = 0;
    std::memcpy(&c00, row0 + 4 * x0, 4);
    std::memcpy(&c10, row0 + 4 * x1, 4);
    std::memcpy(&c01, row1 + 4 * x0, 4);
    std::memcpy(&c11, row1 + 4 * x1, 4);
    const int shifts[4] = {16, 8, 0, 24};
    const int channels = l.format == D3DFMT_A8R8G8B8 ? 4 : 3;
    for (int c = 0; c < channels; ++c) {
      const int sh = shifts[c];
      const float v00 = kByte.v[(c00 >> sh) & 0xFF], v10 = kByte.v[(c10 >> sh) & 0xFF];
      const float v01 = kByte.v[(c01 >> sh) & 0xFF], v11 = kByte.v[(c11 >> sh) & 0xFF];
      const float top = v00 + (v10 - v00) * au;
      const float bottom = v01 + (v11 - v01) * au;
      out[c] = top + (bottom - top) * av;
    }
    if (channels == 3) out[3] = 1.0f;
    return;
  }
  float t00[4], t10[4], t01[4], t11[4];
  readTexel(l, s, x0, y0, t00);
  readTexel(l, s, x1, y0, t10);
  readTexel(l, s, x0, y1, t01);
  readTexel(l, s, x1, y1, t11);
  for (int c = 0; c < 4; ++c) {
    const float top = t00[c] + (t10[c] - t00[c]) * au;
    const float bottom = t01[c] + (t11[c] - t01[c]) * au;
    out[c] = top + (bottom - top) * av;
  }
}

// Levels of a texture that can be read, from the largest down.
uint32_t readableLevels(const TextureView& t) {
  const uint32_t bytes = colorFormatBytes(t.format);
  if (bytes == 0) return 0;
  uint32_t n = 0;
  const uint32_t count = t.levelCount < kRasterMaxMipLevels ? t.levelCount : kRasterMaxMipLevels;
  while (n < count) {
    const SurfaceView& l = t.levels[n];
    if (!l.bits || l.width == 0 || l.height == 0 || l.width > 65536 || l.height > 65536 || l.pitch < l.width * bytes) {
      break;
    }
    ++n;
  }
  return n;
}

}  // namespace

SamplerSetup makeSamplerSetup(const DrawSnapshot& draw, int stage) {
  SamplerSetup s;
  const TextureView& t = draw.textures[stage];
  const uint32_t* st = draw.samplerStates[stage];
  s.levels = readableLevels(t);
  s.texture = s.levels > 0 ? &t : nullptr;
  s.addressU = st[D3DSAMP_ADDRESSU];
  s.addressV = st[D3DSAMP_ADDRESSV];
  s.magFilter = st[D3DSAMP_MAGFILTER];
  s.minFilter = st[D3DSAMP_MINFILTER];
  s.mipFilter = st[D3DSAMP_MIPFILTER];
  s.maxMipLevel = st[D3DSAMP_MAXMIPLEVEL];
  std::memcpy(&s.lodBias, &st[D3DSAMP_MIPMAPLODBIAS], 4);
  if (!std::isfinite(s.lodBias)) s.lodBias = 0.0f;
  unpackArgb(st[D3DSAMP_BORDERCOLOR], s.border);
  return s;
}

void sampleQuad(const SamplerSetup& s, const float u[4], const float v[4], float out[4][4]) {
  if (!s.texture) {
    for (int i = 0; i < 4; ++i) {
      out[i][0] = out[i][1] = out[i][2] = 0.0f;
      out[i][3] = 1.0f;
    }
    return;
  }
  const TextureView& t = *s.texture;
  const float w = static_cast<float>(t.levels[0].width);
  const float h = static_cast<float>(t.levels[0].height);
  const float dudx = (u[1] - u[0]) * w, dvdx = (v[1] - v[0]) * h;
  const float dudy = (u[2] - u[0]) * w, dvdy = (v[2] - v[0]) * h;
  const float rho2 = std::fmax(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
  float lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) + s.lodBias : -1.0f;
  if (!std::isfinite(lod)) lod = 0.0f;
  const bool magnify = lod <= 0.0f;
  const bool linear = (magnify ? s.magFilter : s.minFilter) >= D3DTEXF_LINEAR;
  const uint32_t lastLevel = s.levels - 1;
  const uint32_t baseLevel = s.maxMipLevel < lastLevel ? s.maxMipLevel : lastLevel;
  uint32_t level0 = baseLevel;
  uint32_t level1 = baseLevel;
  float mipBlend = 0.0f;
  if (!magnify && s.mipFilter != D3DTEXF_NONE) {
    const float clamped = std::fmin(lod, 32.0f);
    const float chosen = s.mipFilter == D3DTEXF_POINT ? std::floor(clamped + 0.5f) : std::floor(clamped);
    const uint32_t l = baseLevel + static_cast<uint32_t>(chosen);
    level0 = l < lastLevel ? l : lastLevel;
    if (s.mipFilter >= D3DTEXF_LINEAR) {
      mipBlend = clamped - chosen;
      level1 = level0 < lastLevel ? level0 + 1 : lastLevel;
    } else {
      level1 = level0;
    }
  }
  const uint32_t bytes = colorFormatBytes(t.format);
  const Level a = {&t.levels[level0], t.format, bytes, static_cast<int>(t.levels[level0].width),
                   static_cast<int>(t.levels[level0].height)};
  const Level b = {&t.levels[level1], t.format, bytes, static_cast<int>(t.levels[level1].width),
                   static_cast<int>(t.levels[level1].height)};
  for (int i = 0; i < 4; ++i) {
    sampleLevel(a, s, linear, u[i], v[i], out[i]);
    if (level1 != level0 && mipBlend > 0.0f) {
      float other[4];
      sampleLevel(b, s, linear, u[i], v[i], other);
      for (int c = 0; c < 4; ++c) out[i][c] += (other[c] - out[i][c]) * mipBlend;
    }
  }
}

}  // namespace kro
