// Pixel layouts of the colour and depth-stencil formats.
#include "platform/d3d9/raster/surface_format.h"

#include <cstring>

#include "platform/d3d9/d3d9_types.h"

namespace kro {

namespace {

// Built byte by byte, low byte first, so p needs no alignment: bytes 0x34, 0x12 give 0x1234.
inline uint32_t load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t load32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Dividing by the field's own maximum makes a full field exactly 1.0: a 5-bit 31 gives 31 / 31,
// and 16 gives 16 / 31, about 0.516. bits must stay below 32 for the shift to be defined.
inline float channel(uint32_t v, uint32_t shift, uint32_t bits) {
  const uint32_t max = (1u << bits) - 1u;
  return static_cast<float>((v >> shift) & max) / static_cast<float>(max);
}

// Clamped and rounded to the nearest of 2^bits - 1 steps; NaN gives 0.
inline uint32_t quantize(float v, uint32_t bits) {
  const float max = static_cast<float>((1u << bits) - 1u);
  // The negated test also catches NaN, which fails every comparison, so it never reaches the
  // integer cast below.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return static_cast<uint32_t>(max);
  // The cast truncates, so the added half rounds to nearest: 0.5 in 5 bits is 15.5 + 0.5 = 16.
  return static_cast<uint32_t>(v * max + 0.5f);
}

}  // namespace

uint32_t colorFormatBytes(uint32_t format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2;
    // Zero also tells readableLevels in the sampler that no level of such a texture can be read.
    default: return 0;
  }
}

bool colorFormatHasAlpha(uint32_t format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

void unpackArgb(uint32_t v, float out[4]) {
  out[0] = channel(v, 16, 8);
  out[1] = channel(v, 8, 8);
  out[2] = channel(v, 0, 8);
  out[3] = channel(v, 24, 8);
}

void decodeColor(uint32_t format, const uint8_t* p, float out[4]) {
  switch (format) {
    case D3DFMT_A8R8G8B8: unpackArgb(load32(p), out); return;
    // The unused top byte may hold anything; forcing it to 255 makes alpha exactly 1.
    case D3DFMT_X8R8G8B8: unpackArgb(load32(p) | 0xFF000000u, out); return;
    case D3DFMT_R8G8B8:
      // Blue comes first in memory. The three bytes are read singly because a four-byte load would
      // run past the texel.
      unpackArgb(0xFF000000u | p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16), out);
      return;
    case D3DFMT_R5G6B5: {
      const uint32_t v = load16(p);
      out[0] = channel(v, 11, 5);
      out[1] = channel(v, 5, 6);
      out[2] = channel(v, 0, 5);
      out[3] = 1.0f;
      return;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const uint32_t v = load16(p);
      out[0] = channel(v, 10, 5);
      out[1] = channel(v, 5, 5);
      out[2] = channel(v, 0, 5);
      out[3] = format == D3DFMT_A1R5G5B5 ? channel(v, 15, 1) : 1.0f;
      return;
    }
    case D3DFMT_A4R4G4B4: {
      const uint32_t v = load16(p);
      out[0] = channel(v, 8, 4);
      out[1] = channel(v, 4, 4);
      out[2] = channel(v, 0, 4);
      out[3] = channel(v, 12, 4);
      return;
    }
    // All four channels are set, alpha included, so the caller never reads uninitialised floats.
    default: out[0] = out[1] = out[2] = out[3] = 0.0f; return;
  }
}

void encodeColor(uint32_t format, const float c[4], uint8_t* p) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
      const uint32_t a = format == D3DFMT_A8R8G8B8 ? quantize(c[3], 8) : 0xFFu;
      store32(p, (a << 24) | (quantize(c[0], 8) << 16) | (quantize(c[1], 8) << 8) | quantize(c[2], 8));
      return;
    }
    case D3DFMT_R8G8B8:
      p[0] = static_cast<uint8_t>(quantize(c[2], 8));
      p[1] = static_cast<uint8_t>(quantize(c[1], 8));
      p[2] = static_cast<uint8_t>(quantize(c[0], 8));
      return;
    case D3DFMT_R5G6B5:
      store16(p, (quantize(c[0], 5) << 11) | (quantize(c[1], 6) << 5) | quantize(c[2], 5));
      return;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      // With one bit, quantize sets alpha from 0.5 upwards: 0.5 * 1 + 0.5 = 1, while 0.4 gives
      // 0.9, cut to 0.
      const uint32_t a = format == D3DFMT_A1R5G5B5 ? quantize(c[3], 1) : 1u;
      store16(p, (a << 15) | (quantize(c[0], 5) << 10) | (quantize(c[1], 5) << 5) | quantize(c[2], 5));
      return;
    }
    case D3DFMT_A4R4G4B4:
      store16(p, (quantize(c[3], 4) << 12) | (quantize(c[0], 4) << 8) | (quantize(c[1], 4) << 4) |
                     quantize(c[2], 4));
      return;
    // An unknown format leaves the pixel untouched.
    default: return;
  }
}

DepthFormat depthFormatOf(uint32_t format) {
  switch (format) {
    // A stored 0x12345678 holds depth 0x123456 and stencil 0x78.
    case D3DFMT_D24S8: return {4, 24, 8, 8};
    // The shift stays 8 without stencil bits, so writeDepth keeps the low byte as it was.
    case D3DFMT_D24X8: return {4, 24, 0, 8};
    case D3DFMT_D32: return {4, 32, 0, 0};
    case D3DFMT_D16: return {2, 16, 0, 0};
    case D3DFMT_D15S1: return {2, 15, 1, 1};
    default: return {};
  }
}

}  // namespace kro
