// CPU programs: output mode 2 of the shader translator compiles a pass's
// vertex code into instruction records, each bound to an evaluator that
// computes one vertex-shader operation on four-float registers of the program.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"
#include "shader/instruction_table.h"

namespace kro {

struct CpuInstruction;
using CpuEvaluator = void (*)(CpuInstruction&);

struct CpuInstruction {
  uint32_t opcode;
  CpuEvaluator evaluator;
  float* dest;
  const float* src1;
  const float* src2;
  const Matrix4* matrix;
  uint32_t destMask;  // component bits x 1, y 2, z 4, w 8
  uint32_t src1Mask;
  uint32_t src2Mask;
  uint8_t indexMode;  // 0 plain, 1 first source indexed, 2 second source indexed
};

constexpr int kMaxCpuInstructions = 128;
constexpr int kCpuConstRegisters = 128;
constexpr int kCpuBufferCount = 5;
// Sizes of the output buffers a program carries (nothing fills them yet).
extern const int kCpuBufferSizes[kCpuBufferCount];

struct ShaderCpuProgram {
  CpuInstruction instructions[kMaxCpuInstructions];
  int32_t instructionCount;
  float inputs[10][4];  // v0 v3 v5 v6 v7 v8 v9 v1 v2 v4
  float outputs[7][4];  // oPos, a spare register, oD0 oD1 oT0 oT1 oT2
  float address[4];     // a0
  Matrix4 matrices[kCpuConstRegisters];
  float constants[kCpuConstRegisters][4];
  uint8_t constValid[kCpuConstRegisters];
  float temporaries[12][4];
  uint8_t* buffers[kCpuBufferCount];

  ShaderCpuProgram();
  ~ShaderCpuProgram() { release(); }
  ShaderCpuProgram(const ShaderCpuProgram&) = delete;
  ShaderCpuProgram& operator=(const ShaderCpuProgram&) = delete;

  void allocateBuffers();
  // Frees the buffers; instructionCount becomes 0.
  void release();
  // The four floats of a register of the operand parser's class, or null.
  float* registerAddress(int registerClass, int index);
};

// The operand parser's result: register class (negative for a negated
// operand, 0 for none), register number and component mask.
struct CpuOperand {
  int registerClass;
  int index;
  uint32_t mask;
};

CpuOperand parseCpuOperand(const char* text);

// Appends one instruction; false (nothing appended) when the program is full.
bool appendCpuInstruction(ShaderCpuProgram& program, uint32_t opcode, const char* dest,
                          const char* src1, const char* src2);

// The evaluator of an opcode: the full-write one or the masked-write one.
CpuEvaluator cpuEvaluator(uint32_t opcode, bool fullWrite);

}  // namespace kro
