// The vs.1.1 machine: runs a decoded vertex shader over one vertex, or over a
// block of vertices side by side in vector lanes (the rasteriser's vertex stage).
#pragma once

#include "platform/d3d9/shader/program.h"

namespace kro {

struct VertexShaderRegisters {
  float input[kVertexShaderInputCount][4];
  float position[4];     // oPos
  float color[2][4];     // oD0, oD1
  float texture[8][4];   // oT0..oT7
  float fog[4];
  float pointSize[4];
};

// Resolves p's instructions into p.vertexPlan, the form runVertexShader runs.
// decodeShader calls it for every vertex program, so a program is shared by
// the tile threads read-only.
void planVertexProgram(ShaderProgram& p);

// Runs p on io.input, writing the outputs (cleared first: to zero, texture
// coordinates to (0, 0, 0, 1)). constants holds the 256 constant registers
// with the program's def values applied; relative reads outside them give zero.
void runVertexShader(const ShaderProgram& p, const float (*constants)[4], VertexShaderRegisters& io);

// The most vertices runVertexShaderBlock runs side by side: eight lanes where
// the processor has AVX2, four (SSE) otherwise. Callers size their blocks by
// kVertexShaderLanes.
constexpr int kVertexShaderLanes = 8;
int vertexShaderLaneWidth();

// Runs p on each of io[0..count), with the results runVertexShader gives each
// vertex, bit for bit: every lane does the one-vertex arithmetic in the same
// order. laneLimit caps the lanes (4 picks the SSE machine even where AVX2 is
// there); a last vertex left alone goes through runVertexShader.
void runVertexShaderBlock(const ShaderProgram& p, const float (*constants)[4], VertexShaderRegisters* io,
                          size_t count, int laneLimit = kVertexShaderLanes);

}  // namespace kro
