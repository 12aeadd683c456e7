// What the one-vertex and block vs.1.1 machines share beside ShaderProgram's
// plan: the plan's operations, register file sizes, and the scalar pieces
// both run. Private to vertex_machine.cpp and vertex_machine_avx2.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/shader/program.h"
#include "platform/d3d9/shader/vertex_machine.h"

namespace kro {

// The operations a plan step runs.
enum VertexPlanOp : uint8_t {
  kPlanMov, kPlanAdd, kPlanSub, kPlanMul, kPlanMad, kPlanMin, kPlanMax, kPlanSlt, kPlanSge, kPlanDp3, kPlanDp4,
  kPlanComponentWise, kPlanSetAddress, kPlanM4x4, kPlanM4x3, kPlanM3x4, kPlanM3x3, kPlanM3x2,
};

// Registers a source can name in each plan file: the inputs of
// VertexShaderRegisters (its outputs are never read), and one zero register.
constexpr int kPlanFileRegisterCount[4] = {kVertexShaderTempCount, kVertexShaderInputCount,
                                           kVertexShaderConstantCount, 1};

// VertexShaderRegisters as floats: the inputs, then the outputs from oPos on.
constexpr int kVertexRegisterFloats = static_cast<int>(sizeof(VertexShaderRegisters) / sizeof(float));
constexpr int kVertexOutputFirst = 4 * kVertexShaderInputCount;
constexpr int kVertexOutputCount = (kVertexRegisterFloats - kVertexOutputFirst) / 4;
constexpr int kVertexTextureFirst = static_cast<int>(offsetof(VertexShaderRegisters, texture) / sizeof(float));
constexpr int kVertexTextureEnd =
    kVertexTextureFirst + static_cast<int>(sizeof(VertexShaderRegisters::texture) / sizeof(float));

// The scalar pieces both machines share, defined in vertex_machine.cpp for
// the baseline processor: not inline, so the eight-lane file, compiled for
// AVX2, makes no copy of its own that the linker could hand to the others.
// rcp, rsq, exp, log, expp, logp, lit, dst and frc on one vertex's swizzled
// sources a and b.
void componentWiseVertex(uint32_t opcode, const float a[4], const float b[4], float r[4]);
// a0 from the value mov a0.x reads.
int addressRegisterOf(float x);

// The eight-lane machine of vertex_machine_avx2.cpp over io[0..active),
// active at most 8; only where vertexShaderLaneWidth() is 8.
void runVertexLanesEight(const VertexPlan& plan, const float (*constants)[4], VertexShaderRegisters* io, int active);

}  // namespace kro
