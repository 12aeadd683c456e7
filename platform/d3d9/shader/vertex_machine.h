// The vs.1.1 machine: runs a decoded vertex shader over one vertex.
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

}  // namespace kro
