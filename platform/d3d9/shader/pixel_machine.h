// The ps.1.4 machine: runs a pixel shader's plan over the four pixels of a
// 2 x 2 quad at once, each step over all four lanes, so texld finds its mip
// level from the quad's derivatives; or over two quads in eight lanes, with
// the same values per pixel.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/shader/program.h"

namespace kro {

// What a draw's quads share, made once per draw: the constants and the bump
// matrices already spread over the lanes, the samplers and the clamp range.
struct PixelShaderDraw {
  Lanes constants[kPixelShaderConstantCount][4];  // c0..c7, def values applied
  Lanes bump[kPixelShaderTextureCount][4];        // stage n's 00, 01, 10, 11 for bem r(n)
  const SamplerSetup* samplers;                   // stage n samples for texld r(n)
  Lanes low, high;                                // registers clamp to -maxValue..maxValue
  // The same values over eight lanes, for runPixelShaderPair (aligned as
  // PairColor is, for the same reason).
  alignas(32) WideLanes wideConstants[kPixelShaderConstantCount][4];
  alignas(32) WideLanes wideBump[kPixelShaderTextureCount][4];
  alignas(32) WideLanes wideLow, wideHigh;
};

// maxValue is at least 1: a saturated result needs no clamp to the range.
void preparePixelShaderDraw(const float (*constants)[4], const float (*bumpMatrices)[4], const SamplerSetup* samplers,
                            float maxValue, PixelShaderDraw& out);

// A quad's inputs and what the program leaves. Each input points at four
// Lanes (x, y, z, w), each over the quad's lanes (x, y), (x + 1, y),
// (x, y + 1), (x + 1, y + 1); a null input reads zero.
struct PixelShaderQuad {
  const Lanes* texture[kPixelShaderTextureCount];  // t0..t5: interpolated coordinates
  const Lanes* color[2];                           // v0, v1: diffuse and specular
  QuadColor result;                                // r0 at the end
  Lanes depth;                                     // written by texdepth
  bool depthWritten;
  uint8_t killed;                                  // lane bits dropped by texkill
};

void runPixelShader(const ShaderProgram& p, const PixelShaderDraw& draw, PixelShaderQuad& q);

// PixelShaderQuad for two quads (wide_lanes.h): lanes 0-3 one quad, 4-7 the
// other, each input pointing at four WideLanes; killed has bit i for lane i.
struct PixelShaderPair {
  const WideLanes* texture[kPixelShaderTextureCount];
  const WideLanes* color[2];
  PairColor result;
  alignas(32) WideLanes depth;
  bool depthWritten;
  uint8_t killed;
};

// runPixelShader over both quads of q at once, texld through samplePair: the
// same values in each lane. Only where wideLanesEnabled().
void runPixelShaderPair(const ShaderProgram& p, const PixelShaderDraw& draw, PixelShaderPair& q);

// Makes p.pixelPlan from p.instructions; decodeShader calls it.
void planPixelProgram(ShaderProgram& p);

// Fills plan.micro and plan.compiled from plan.steps; planPixelProgram calls it.
void compilePixelPlan(PixelPlan& plan);

// True when the program can drop pixels (texkill) or move their depth (texdepth).
bool pixelShaderKills(const ShaderProgram& p);
bool pixelShaderWritesDepth(const ShaderProgram& p);

// The input registers the program reads: bit n for tn, bits 6 and 7 for v0 and v1.
uint32_t pixelShaderInputs(const ShaderProgram& p);

}  // namespace kro
