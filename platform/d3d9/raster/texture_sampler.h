// Texture sampling for the pixel stage: point and linear filters, mip maps with
// point or linear mip filtering, wrap, mirror, clamp and border addressing.
// A 2 x 2 quad is sampled at once, so the mip level comes from its derivatives.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/simd.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {

struct SamplerSetup {
  const TextureView* texture = nullptr;  // null: samples read (0, 0, 0, 1)
  uint32_t levels = 0;                   // readable levels of texture
  uint32_t bytes = 0;                    // per texel of texture's format
  uint32_t addressU = 1;
  uint32_t addressV = 1;
  uint32_t magFilter = 1;
  uint32_t minFilter = 1;
  uint32_t mipFilter = 0;
  uint32_t maxMipLevel = 0;
  float lodBias = 0.0f;
  float border[4] = {0, 0, 0, 0};
  // The level of detail picks the level or the filter: mip filtering is on
  // and a level other than the last is allowed, or magnification and
  // minification filter differently.
  bool needsLod = true;
  uint32_t pairLevels = 0;  // bit i: level i can be filtered in eight lanes
  // The level and filter of a quad the texture magnifies (level of detail at
  // most 0), which is every quad without needsLod.
  uint32_t magnifyLevel = 0;
  bool magnifyLinear = false;
  // Trilinear filtering as most draws set it: linear filters both ways and
  // between levels, no bias, every level in pairLevels. Such a sampler's
  // quads take a short way through the level choice.
  bool plainTrilinear = false;
  // Each level in pairLevels as the eight-lane filter reads it, made once per
  // draw: width and height as floats, the last column and row, the pitch.
  struct LaneLevel {
    float width = 0.0f;
    float height = 0.0f;
    int32_t lastX = 0;
    int32_t lastY = 0;
    int32_t pitch = 0;
    int32_t unused[3] = {0, 0, 0};  // the filter reads the pitch as four lanes
  };
  LaneLevel laneLevels[kRasterMaxMipLevels];
};

// The sampler of stage `stage` as the snapshot sets it.
SamplerSetup makeSamplerSetup(const DrawSnapshot& draw, int stage);

// Samples the four pixels of a quad at texture coordinates u, v (one lane each).
void sampleQuad(const SamplerSetup& s, Lanes u, Lanes v, QuadColor& out);

// sampleQuad for two quads side by side (wide_lanes.h): the same colours.
// Without readAlpha the alpha channel is left out and out.c[3] is not a
// colour: for callers that do not read it.
KRO_AVX2 void samplePair(const SamplerSetup& s, WideLanes u, WideLanes v, bool readAlpha, PairColor& out);

}  // namespace kro
