// Reading and writing one pixel of each surface format the rasteriser knows:
// colour texels as floats 0..1 (r, g, b, a) and depth-stencil values as
// integers of the format's own width.
#pragma once

#include <cstdint>
#include <cstring>

namespace kro {

// Bytes per pixel, 0 for a format the rasteriser cannot read or write.
uint32_t colorFormatBytes(uint32_t format);
bool colorFormatHasAlpha(uint32_t format);

// Channels as floats 0..1; formats without alpha read 1.
void decodeColor(uint32_t format, const uint8_t* texel, float out[4]);
// Channels clamped to 0..1 and rounded to the nearest step of the format.
void encodeColor(uint32_t format, const float color[4], uint8_t* texel);

// 0..255 channels of an A8R8G8B8 colour as floats.
void unpackArgb(uint32_t argb, float out[4]);

struct DepthFormat {
  uint32_t bytes = 0;       // 0: not a depth-stencil format
  uint32_t depthBits = 0;
  uint32_t stencilBits = 0;
  uint32_t depthShift = 0;  // depth sits above the stencil bits
};
DepthFormat depthFormatOf(uint32_t format);

// Depth-stencil pixels are read and written once or more per pixel drawn:
// these stay inline.
inline uint32_t loadDepthPixel(const DepthFormat& f, const uint8_t* p) {
  if (f.bytes == 4) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
  }
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}
inline void storeDepthPixel(const DepthFormat& f, uint8_t* p, uint32_t v) {
  if (f.bytes == 4) {
    std::memcpy(p, &v, 4);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
}

// A depth 0..1 as the format's integer, rounded to nearest; NaN reads 0.
inline uint32_t quantizeDepth(const DepthFormat& f, float z) {
  if (!(z > 0.0f)) return 0;
  const double max = f.depthBits >= 32 ? 4294967295.0 : static_cast<double>((1u << f.depthBits) - 1u);
  if (z >= 1.0f) return static_cast<uint32_t>(max);
  return static_cast<uint32_t>(static_cast<double>(z) * max + 0.5);
}

inline uint32_t readDepth(const DepthFormat& f, const uint8_t* p) {
  const uint32_t v = loadDepthPixel(f, p);
  return f.depthBits >= 32 ? v : (v >> f.depthShift) & ((1u << f.depthBits) - 1u);
}

inline uint32_t readStencil(const DepthFormat& f, const uint8_t* p) {
  if (f.stencilBits == 0) return 0;
  return loadDepthPixel(f, p) & ((1u << f.stencilBits) - 1u);
}

inline void writeDepth(const DepthFormat& f, uint8_t* p, uint32_t depth) {
  if (f.depthBits >= 32) {
    storeDepthPixel(f, p, depth);
    return;
  }
  const uint32_t low = f.depthShift ? loadDepthPixel(f, p) & ((1u << f.depthShift) - 1u) : 0u;
  storeDepthPixel(f, p, (depth << f.depthShift) | low);
}

inline void writeStencil(const DepthFormat& f, uint8_t* p, uint32_t stencil) {
  if (f.stencilBits == 0) return;
  const uint32_t mask = (1u << f.stencilBits) - 1u;
  storeDepthPixel(f, p, (loadDepthPixel(f, p) & ~mask) | (stencil & mask));
}

}  // namespace kro
