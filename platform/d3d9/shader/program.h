// A shader decoded once, at creation, from its bytecode into the flat form the
// vs.1.1 and ps.1.4 machines run. The device decodes with decodeShader and
// hands the program to the rasteriser with each draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kro {

constexpr int kVertexShaderConstantCount = 256;
constexpr int kPixelShaderConstantCount = 8;
constexpr int kVertexShaderTempCount = 12;
constexpr int kVertexShaderInputCount = 16;
constexpr int kPixelShaderTempCount = 6;
constexpr int kPixelShaderTextureCount = 6;

struct ShaderSourceOperand {
  uint8_t type = 0;         // ShaderRegisterType
  uint8_t modifier = 0;     // ShaderSourceModifier
  uint8_t swizzle[4] = {0, 1, 2, 3};
  bool relative = false;    // c[a0.x + number]
  uint16_t number = 0;
};

struct ShaderDestOperand {
  uint8_t type = 0;
  uint8_t writeMask = 0xF;  // bit 0 x .. bit 3 w
  bool saturate = false;
  int8_t shift = 0;         // result scaled by 2^shift
  uint16_t number = 0;
};

struct ProgramInstruction {
  uint16_t opcode = 0;
  uint8_t sourceCount = 0;
  bool coissue = false;
  ShaderDestOperand dst;
  ShaderSourceOperand src[3];
};

// A vertex shader input declared with dcl: which vertex element feeds v[reg].
struct ShaderInputDeclaration {
  uint8_t usage = 0;
  uint8_t usageIndex = 0;
  uint8_t reg = 0;
};

// A def instruction: constant register set by the program itself.
struct ShaderConstantDefinition {
  uint16_t reg = 0;
  float value[4] = {0, 0, 0, 0};
};

struct ShaderProgram {
  bool pixel = false;
  uint32_t major = 0;
  uint32_t minor = 0;
  std::vector<ProgramInstruction> instructions;  // no dcl, def, comment or phase
  // ps.1.4: instructions before this index form the first phase; -1 without a phase marker.
  int phaseStart = -1;
  std::vector<ShaderInputDeclaration> inputs;
  std::vector<ShaderConstantDefinition> definitions;
};

// Decodes count tokens of vs.1.1 or ps.1.4 bytecode (ending with the end
// token). Returns false, with out left empty, for any token stream the
// machines cannot run: unknown version or opcode, bad register, truncation.
bool decodeShader(const uint32_t* tokens, size_t count, ShaderProgram& out);

}  // namespace kro
