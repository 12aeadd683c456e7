// The ps.1.4 machine: runs a decoded pixel shader over the four pixels of a
// 2 x 2 quad at once, each instruction over all four lanes, so texld finds its
// mip level from the quad's derivatives.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/shader/program.h"

namespace kro {

// Registers hold four components (x, y, z, w), each over the quad's lanes
// (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1).
struct PixelShaderQuad {
  QuadColor texture[kPixelShaderTextureCount];  // t0..t5: interpolated coordinates
  QuadColor color[2];                           // v0, v1: diffuse and specular
  QuadColor result;                             // r0 at the end
  Lanes depth;                                  // written by texdepth
  bool depthWritten;
  uint8_t killed;                               // lane bits dropped by texkill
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

// The input registers the program reads: bit n for tn, bits 6 and 7 for v0 and v1.
uint32_t pixelShaderInputs(const ShaderProgram& p);

}  // namespace kro
