// The ps.1.4 machine: runs a decoded pixel shader over the four pixels of a
// 2 x 2 quad at once, so texld finds its mip level from the quad's derivatives.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/shader/program.h"

namespace kro {

// Registers are [register][lane][component]; lanes are (x, y), (x + 1, y),
// (x, y + 1), (x + 1, y + 1).
struct PixelShaderQuad {
  float texture[kPixelShaderTextureCount][4][4];  // t0..t5: interpolated coordinates
  float color[2][4][4];                           // v0, v1: diffuse and specular
  float result[4][4];                             // r0 at the end
  float depth[4];                                 // written by texdepth
  bool depthWritten;
  uint8_t killed;                                 // lane bits dropped by texkill
};

struct PixelShaderEnvironment {
  const float (*constants)[4];       // c0..c7, def values applied
  const SamplerSetup* samplers;      // stage n samples for texld r(n)
  const float (*bumpMatrices)[4];    // stage n's 00, 01, 10, 11 for bem r(n)
  float maxValue;                    // registers clamp to +-maxValue
};

void runPixelShader(const ShaderProgram& p, const PixelShaderEnvironment& env, PixelShaderQuad& q);

// True when the program can drop pixels (texkill) or move their depth (texdepth).
bool pixelShaderKills(const ShaderProgram& p);
bool pixelShaderWritesDepth(const ShaderProgram& p);

}  // namespace kro
