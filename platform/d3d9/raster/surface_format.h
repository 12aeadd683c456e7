// Reading and writing one pixel of each surface format the rasteriser knows:
// colour texels as floats 0..1 (r, g, b, a) and depth-stencil values as
// integers of the format's own width.
#pragma once

#include <cstdint>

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

// A depth 0..1 as the format's integer, rounded to nearest; NaN reads 0.
uint32_t quantizeDepth(const DepthFormat& f, float z);
uint32_t readDepth(const DepthFormat& f, const uint8_t* p);
uint32_t readStencil(const DepthFormat& f, const uint8_t* p);
void writeDepth(const DepthFormat& f, uint8_t* p, uint32_t depth);
void writeStencil(const DepthFormat& f, uint8_t* p, uint32_t stencil);

}  // namespace kro
