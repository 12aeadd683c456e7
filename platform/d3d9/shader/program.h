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

// A vs.1.1 program resolved once for the vertex machine (vertex_machine.cpp):
// per instruction the operation, each operand as a register file and an
// offset into it, and how the operand is read, so the machine decodes nothing
// per vertex. A resolved register is its file's base plus `offset` floats.
enum VertexPlanFile : uint8_t {
  kPlanFileTemp = 0,       // r0..r11
  kPlanFileRegisters = 1,  // VertexShaderRegisters: v0..v15 and the outputs
  kPlanFileConst = 2,      // c0..c255
  kPlanFileZero = 3,       // one register of zeros
};

// How a source is read: the whole register; one component on all four lanes
// (offset names the component); or through `operand` as decoded, for other
// swizzles, source modifiers and a0-relative reads.
enum VertexPlanRead : uint8_t { kPlanReadWhole = 0, kPlanReadBroadcast = 1, kPlanReadGeneral = 2 };

struct VertexPlanSource {
  uint8_t read = kPlanReadWhole;
  uint8_t file = kPlanFileZero;
  uint16_t offset = 0;
  ShaderSourceOperand operand;
};

struct VertexPlanStep {
  uint8_t op = 0;         // VertexPlanOp in vertex_machine.cpp
  uint8_t opcode = 0;     // the instruction's opcode, for the one-component operations
  uint8_t sourceCount = 0;
  uint8_t writeMask = 0;  // never 0: an instruction that writes nothing has no step
  uint8_t dstFile = 0;
  bool wholeRows = false;  // matrix rows are whole reads of consecutive registers
  uint16_t dstOffset = 0;
  VertexPlanSource src[3];
};

struct VertexPlan {
  std::vector<VertexPlanStep> steps;
  // The registers the block machine sets up: bit r for a temporary r<r>
  // some step reads before all four of its components are written, for an
  // input v<r> some step reads, and bit o for the o-th output register after
  // the inputs (oPos, oD0, oD1, oT0..oT7, oFog, oPts) some step writes. The
  // others are never read, or keep their cleared value without a pass through
  // the lanes.
  uint16_t tempsCleared = 0;
  uint16_t inputsRead = 0;
  uint16_t outputsWritten = 0;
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
  VertexPlan vertexPlan;  // vertex programs: made by decodeShader from instructions
};

// Decodes count tokens of vs.1.1 or ps.1.4 bytecode (ending with the end
// token). Returns false, with out left empty, for any token stream the
// machines cannot run: unknown version or opcode, bad register, truncation.
bool decodeShader(const uint32_t* tokens, size_t count, ShaderProgram& out);

}  // namespace kro
