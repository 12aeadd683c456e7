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

// A ps.1.4 program resolved once for the pixel machine (pixel_machine.cpp):
// a straight list of steps, each an operation on registers named by their
// place in the machine's register table, with swizzles, source modifiers,
// write mask and result modifiers worked out, so the machine decodes nothing
// per quad. The first of a co-issued pair writes the hold register, and a
// commit step moves it to its destination once the partner has read.
enum PixelPlanRegister : uint8_t {
  kPixelPlanTemp = 0,       // r0..r5
  kPixelPlanHold = 6,
  kPixelPlanScratch = 7,    // four registers the compiled steps keep values in
  kPixelPlanTexture = 11,   // t0..t5
  kPixelPlanColor = 17,     // v0, v1
  kPixelPlanConst = 19,     // c0..c7
  kPixelPlanZero = 27,      // reads zero
  kPixelPlanOne = 28,       // reads one
  kPixelPlanRegisterCount = 29,
};
constexpr int kPixelPlanScratchCount = 4;
constexpr int kPixelPlanWritable = kPixelPlanScratch + kPixelPlanScratchCount;

enum PixelPlanOp : uint8_t {
  kPixelMov, kPixelAdd, kPixelSub, kPixelMul, kPixelMad, kPixelLrp, kPixelDp3, kPixelDp4, kPixelCnd,
  kPixelCmp, kPixelBem, kPixelTexLoad, kPixelTexCoord, kPixelTexKill, kPixelTexDepth, kPixelCommit,
};

struct PixelPlanSource {
  uint8_t reg = kPixelPlanZero;
  uint8_t modifier = 0;  // ShaderSourceModifier
  uint8_t swizzle[4] = {0, 1, 2, 3};
  bool direct = true;    // .xyzw with no modifier that changes values: the register as it is
  uint8_t reads = 0;     // the components the step reads (pixelStepReads), before the swizzle
};

struct PixelPlanStep {
  uint8_t op = kPixelMov;
  uint8_t dst = 0;         // written (r0..r5, hold), or read by texkill and texdepth; commit: its destination
  uint8_t writeMask = 0;
  uint8_t stage = 0;       // texld's sampler, bem's bump matrix
  uint8_t projection = 0;  // texld, texcrd: the component u and v are divided by (2 or 3), 0 for none
  bool saturate = false;
  float scale = 1.0f;      // the _x2 .. _d8 result shift
  PixelPlanSource src[3];
};

// The components i of source `source` (after its swizzle: the value
// src[source] reads from swizzle[i]) that step st reads to make the
// components of its write mask.
uint8_t pixelStepReads(const PixelPlanStep& st, int source);

// A plan's steps compiled into operations on single components (one vector
// of lanes each), with no decoding left per quad: a step becomes its source
// modifiers, written into scratch registers, and then per component its
// operation and its range clamp or saturation in one, or its operation into
// a scratch register and the clamp after it where the write could change
// what a later component of the step reads, or a result shift lies between.
// Every component goes through the same float operations in the same order
// as in the steps.
enum PixelMicroKind : uint8_t {
  // out = modifier(a), no range clamp.
  kMicroNeg, kMicroBias, kMicroBiasNeg, kMicroSign, kMicroSignNeg, kMicroComp, kMicroX2, kMicroX2Neg,
  kMicroMove,  // out = a
  // The operations unclamped (Raw), clamped to the register range (Clamp) or
  // saturated (Sat). Dp3 and Dp4 read components 0..2 (0..3) of a and b.
  kMicroMovRaw, kMicroAddRaw, kMicroSubRaw, kMicroMulRaw, kMicroMadRaw, kMicroLrpRaw, kMicroCndRaw, kMicroCmpRaw,
  kMicroMovClamp, kMicroAddClamp, kMicroSubClamp, kMicroMulClamp, kMicroMadClamp, kMicroLrpClamp, kMicroCndClamp,
  kMicroCmpClamp,
  kMicroMovSat, kMicroAddSat, kMicroSubSat, kMicroMulSat, kMicroMadSat, kMicroLrpSat, kMicroCndSat, kMicroCmpSat,
  kMicroDp3, kMicroDp4,
  kMicroScaleClamp, kMicroScaleSat,  // out = clamp or saturate of a x scale
  // texld: sample stage `stage` at (a, b), then clamp (or saturate where
  // saturate is set) the components of mask into out's register.
  kMicroSample,
};

struct PixelMicroOperand {
  uint8_t reg = kPixelPlanZero;
  uint8_t component = 0;
};

struct PixelMicroStep {
  uint8_t kind = kMicroMove;
  uint8_t stage = 0;  // kMicroSample
  uint8_t mask = 0;   // kMicroSample
  bool saturate = false;  // kMicroSample
  PixelMicroOperand out, a, b, c;  // out is r0..r5, the hold or a scratch register
  float scale = 1.0f;
};

// The compiled steps as the machine runs them: consecutive single-component
// operations of one kind over the same registers become one record of up to
// four components, each run as the single operations would be, one after
// the other. Operands are a base (PixelGroupBase: the machine's local
// registers, an input register or the constants) and, per component, the
// byte offset from it at eight-lane width (32-byte vectors; the four-lane
// machine halves it).
enum PixelGroupBase : uint8_t {
  kPixelBaseLocal,                                     // r0..r5, the hold and the scratch registers
  kPixelBaseTexture,                                   // t0..t5
  kPixelBaseColor = kPixelBaseTexture + kPixelShaderTextureCount,  // v0, v1
  kPixelBaseConst = kPixelBaseColor + 2,               // c0..c7
  kPixelBaseZero,
  kPixelBaseOne,
  kPixelBaseCount,
};

enum PixelGroupOperandSlot : uint8_t { kGroupOut, kGroupA, kGroupB, kGroupC, kGroupOperandCount };

constexpr int kPixelGroupWidest = 4;  // components in one record
constexpr int kPixelGroupKernelCount = (kMicroSample + 1) * kPixelGroupWidest;

struct PixelGroupStep {
  uint8_t kernel = 0;     // the micro kind times kPixelGroupWidest plus the component count less one
  uint8_t stage = 0;      // kMicroSample
  uint8_t mask = 0;       // kMicroSample: the components of out written
  bool saturate = false;  // kMicroSample
  uint8_t base[kGroupOperandCount] = {};
  // Dp3, Dp4: a's and b's components 0..3; kMicroSample: u in a, v in b,
  // out's first component (the others follow it), its count the components
  // up to the last of mask.
  uint16_t offset[kGroupOperandCount][kPixelGroupWidest] = {};
  float scale = 1.0f;
};

struct PixelPlan {
  // Only the components some later step or the result reads are written:
  // each step's write mask is cut to those, and a step that would write none
  // (and tests nothing) is left out. texld reads its texture's alpha only
  // where its mask keeps it.
  std::vector<PixelPlanStep> steps;
  // Bit r: a step (or the result, r0) reads r<r> before all four of its
  // components are written, so the machine clears it first.
  uint8_t tempsCleared = 0;
  // The steps compiled (see PixelMicroStep) and grouped (PixelGroupStep),
  // where every step compiles: compiled is false for programs with bem,
  // texkill, texdepth or a projected texld or texcrd, which run their steps.
  // The machine runs the groups; the single steps stay for the raster's
  // recognisers of particular programs.
  bool compiled = false;
  std::vector<PixelMicroStep> micro;
  std::vector<PixelGroupStep> groups;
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
  PixelPlan pixelPlan;    // pixel programs: likewise
};

// Decodes count tokens of vs.1.1 or ps.1.4 bytecode (ending with the end
// token). Returns false, with out left empty, for any token stream the
// machines cannot run: unknown version or opcode, bad register, truncation.
bool decodeShader(const uint32_t* tokens, size_t count, ShaderProgram& out);

}  // namespace kro
