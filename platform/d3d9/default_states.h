// The documented Direct3D 9 defaults of the render, texture-stage and sampler
// states, in one place for the device and for anything that fills a draw
// snapshot by hand (raster tests, benchmarks).
#pragma once

#include <cstdint>

namespace kro {

// Writes every render state with a non-zero default (ids below
// kRenderStateCount); depth testing is on when there is a depth buffer.
void writeDefaultRenderStates(uint32_t* renderStates, bool depthBuffer);

// One texture stage's states: stage 0 modulates its texture by the diffuse
// colour, later stages are off; each reads its own texture coordinates.
void writeDefaultStageStates(uint32_t* stageStates, int stage);

// One sampler's states: wrap addressing, point filtering, no mipmaps.
void writeDefaultSamplerStates(uint32_t* samplerStates);

}  // namespace kro
