// The vs.1.1 instruction set over float registers. A register's four
// components travel together in one SSE vector; every lane does exactly the
// scalar arithmetic, in the same order (no fused multiply-add, dot products
// summed from x to w), so results match a component-by-component machine bit
// for bit. The program is resolved once into a plan (planVertexProgram):
// per vertex the machine only loads, computes and stores, and looks at
// swizzles, modifiers and masks only where they are not the plain .xyzw, a
// replicated component, none and full that most instructions carry.
// Blocks of vertices run through vertex_machine_lanes.h: here with four SSE
// lanes, in vertex_machine_avx2.cpp with eight.
#include "platform/d3d9/shader/vertex_machine.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/d3d9/raster/simd.h"
#include "platform/d3d9/shader/operand.h"
#include "platform/d3d9/shader/vertex_machine_lanes.h"

namespace kro {
namespace {

using Reg = __m128;

alignas(16) const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Lane masks of the sixteen write masks: bit i of the mask sets lane i.
struct MaskLanes {
  alignas(16) uint32_t lane[4];
};
constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr MaskLanes kMaskLanes[16] = {
    {{0, 0, 0, 0}},          {{kAll, 0, 0, 0}},          {{0, kAll, 0, 0}},          {{kAll, kAll, 0, 0}},
    {{0, 0, kAll, 0}},       {{kAll, 0, kAll, 0}},       {{0, kAll, kAll, 0}},       {{kAll, kAll, kAll, 0}},
    {{0, 0, 0, kAll}},       {{kAll, 0, 0, kAll}},       {{0, kAll, 0, kAll}},       {{kAll, kAll, 0, kAll}},
    {{0, 0, kAll, kAll}},    {{kAll, 0, kAll, kAll}},    {{0, kAll, kAll, kAll}},    {{kAll, kAll, kAll, kAll}},
};

// Four lanes of SSE for LaneMachine, on any x86-64 processor.
struct Lanes4 {
  using V = __m128;
  static constexpr int kCount = 4;
  static V zero() { return _mm_setzero_ps(); }
  static V splat(float x) { return _mm_set1_ps(x); }
  static V load(const float* p) { return _mm_load_ps(p); }
  static void store(float* p, V v) { _mm_store_ps(p, v); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V min(V a, V b) { return _mm_min_ps(a, b); }
  static V max(V a, V b) { return _mm_max_ps(a, b); }
  static V less(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V greaterEqual(V a, V b) { return _mm_cmpge_ps(a, b); }
  static V bitAnd(V a, V b) { return _mm_and_ps(a, b); }
  static V bitXor(V a, V b) { return _mm_xor_ps(a, b); }
  static V negate(V a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }

  // The register `offset` floats into io[0..active) as four component
  // vectors; lanes past active read zero.
  static void gather(const VertexShaderRegisters* io, int active, int offset, V out[4]) {
    V r[4];
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
      r[l] = l < active ? _mm_loadu_ps(reinterpret_cast<const float*>(&io[l]) + offset) : zero();
    }
    _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) out[c] = r[c];
  }

  static void scatter(const V in[4], VertexShaderRegisters* io, int active, int offset) {
    V r[4] = {in[0], in[1], in[2], in[3]};
    _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
    for (int l = 0; l < active; ++l) _mm_storeu_ps(reinterpret_cast<float*>(&io[l]) + offset, r[l]);
  }
};

// One vertex's run of a plan. Operands are resolved: a register is a file's
// base plus an offset, so reading one is a load.
struct VertexMachine {
  const float* source[4];  // by VertexPlanFile
  float* dest[2];          // temporaries and VertexShaderRegisters
  int a0 = 0;
  alignas(16) float temp[kVertexShaderTempCount][4];

  // Temporaries read before they are written read zero. They are cleared by
  // whole-vector stores: a block clear costs more than the short programs.
  VertexMachine(const float (*c)[4], VertexShaderRegisters& io) {
    float* const registers = reinterpret_cast<float*>(&io);
    source[kPlanFileTemp] = temp[0];
    source[kPlanFileRegisters] = registers;
    source[kPlanFileConst] = c[0];
    source[kPlanFileZero] = kZero;
    dest[kPlanFileTemp] = temp[0];
    dest[kPlanFileRegisters] = registers;
    for (float* t : temp) _mm_store_ps(t, _mm_setzero_ps());
  }

  // The register of s, `row` registers past the named one for matrix rows,
  // in whichever file the operand names; past the end of its file it reads zero.
  const float* sourceRegister(const VertexPlanSource& s, int row) const {
    const int number = static_cast<int>(s.operand.number);
    const int index = number + row + (s.operand.relative ? a0 : 0);
    if (index < 0 || index >= kPlanFileRegisterCount[s.file]) return kZero;
    // A broadcast read's offset also holds the component it takes: drop it.
    const int first = s.offset & ~3;
    return source[s.file] + first + 4 * (index - number);
  }

  // Kept out of line: the plain reads below stay small enough to inline.
  __attribute__((noinline)) Reg readGeneral(const VertexPlanSource& s, int row) const {
    const float* v = sourceRegister(s, row);
    const uint8_t* sw = s.operand.swizzle;
    return modifiedLanes<Lanes4>(s.operand.modifier, _mm_setr_ps(v[sw[0]], v[sw[1]], v[sw[2]], v[sw[3]]));
  }

  __attribute__((always_inline)) Reg read(const VertexPlanSource& s) const {
    if (s.read == kPlanReadWhole) return _mm_loadu_ps(source[s.file] + s.offset);
    if (s.read == kPlanReadBroadcast) return _mm_load1_ps(source[s.file] + s.offset);
    return readGeneral(s, 0);
  }

  void write(const VertexPlanStep& st, Reg r) {
    float* const dst = dest[st.dstFile] + st.dstOffset;
    if (st.writeMask == 0xFu) {
      _mm_storeu_ps(dst, r);
      return;
    }
    // Whole-register stores only: a narrower store read back whole by the
    // next instruction would stall the load.
    const Reg keep = _mm_load_ps(reinterpret_cast<const float*>(&kMaskLanes[st.writeMask]));
    _mm_storeu_ps(dst, _mm_or_ps(_mm_and_ps(keep, r), _mm_andnot_ps(keep, _mm_loadu_ps(dst))));
  }
};

// x + y + z (+ w) of the products, summed in that order as the scalar form
// does, on all four lanes.
template <bool Four>
inline Reg dot(Reg a, Reg b) {
  const Reg p = _mm_mul_ps(a, b);
  Reg sum = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
  sum = _mm_add_ss(sum, _mm_movehl_ps(p, p));
  if (Four) sum = _mm_add_ss(sum, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
  return _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(0, 0, 0, 0));
}

inline Reg ones(Reg mask) { return _mm_and_ps(mask, splat(1.0f)); }

// The one-component operations on one vertex, from componentWiseVertex.
Reg componentWise(uint32_t opcode, Reg av, Reg bv) {
  alignas(16) float a[4];
  alignas(16) float b[4];
  alignas(16) float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  _mm_store_ps(a, av);
  _mm_store_ps(b, bv);
  componentWiseVertex(opcode, a, b, r);
  return _mm_load_ps(r);
}

// m4x4, m4x3, m3x4, m3x3 and m3x2: one dot product per row, the rows read
// from consecutive registers after the named one. The products are
// transposed so that each lane sums its row's x, y, z (and w) in that order,
// as one dot product at a time would; lanes past the rows are masked off.
template <int Rows, bool Four>
void matrixProduct(VertexMachine& m, const VertexPlanStep& st, Reg a) {
  const VertexPlanSource& matrix = st.src[1];
  // Named rows, not an array filled in a loop: the products stay in registers.
  Reg p0 = _mm_setzero_ps(), p1 = _mm_setzero_ps(), p2 = _mm_setzero_ps(), p3 = _mm_setzero_ps();
  if (st.wholeRows) {
    const float* row = m.source[matrix.file] + matrix.offset;
    p0 = _mm_mul_ps(a, _mm_loadu_ps(row));
    p1 = _mm_mul_ps(a, _mm_loadu_ps(row + 4));
    if (Rows > 2) p2 = _mm_mul_ps(a, _mm_loadu_ps(row + 8));
    if (Rows > 3) p3 = _mm_mul_ps(a, _mm_loadu_ps(row + 12));
  } else {
    p0 = _mm_mul_ps(a, m.readGeneral(matrix, 0));
    p1 = _mm_mul_ps(a, m.readGeneral(matrix, 1));
    if (Rows > 2) p2 = _mm_mul_ps(a, m.readGeneral(matrix, 2));
    if (Rows > 3) p3 = _mm_mul_ps(a, m.readGeneral(matrix, 3));
  }
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  const Reg sum = _mm_add_ps(_mm_add_ps(p0, p1), p2);
  m.write(st, Four ? _mm_add_ps(sum, p3) : sum);
}

// A source as the plan reads it: a plain register, a component on all lanes,
// or through the decoded operand.
VertexPlanSource planSource(const ShaderSourceOperand& s) {
  VertexPlanSource out;
  out.operand = s;
  switch (s.type) {
    case kRegTemp: out.file = kPlanFileTemp; out.offset = static_cast<uint16_t>(4 * s.number); break;
    case kRegInput:
      out.file = kPlanFileRegisters;
      out.offset = static_cast<uint16_t>(offsetof(VertexShaderRegisters, input) / sizeof(float) + 4 * s.number);
      break;
    case kRegConst: out.file = kPlanFileConst; out.offset = static_cast<uint16_t>(4 * s.number); break;
    default: out.file = kPlanFileZero; out.offset = 0; break;
  }
  // The modifiers modifiedLanes leaves alone (_dz, _dw) count as none.
  const bool unmodified = s.modifier == kSrcModNone || s.modifier > kSrcModX2Neg;
  const uint8_t* sw = s.swizzle;
  if (s.relative || !unmodified) {
    out.read = kPlanReadGeneral;
  } else if (sw[0] == 0 && sw[1] == 1 && sw[2] == 2 && sw[3] == 3) {
    out.read = kPlanReadWhole;
  } else if (sw[0] == sw[1] && sw[0] == sw[2] && sw[0] == sw[3]) {
    out.read = kPlanReadBroadcast;
    out.offset = static_cast<uint16_t>(out.offset + sw[0]);
  } else {
    out.read = kPlanReadGeneral;
  }
  return out;
}

bool planDest(const ShaderDestOperand& d, VertexPlanStep& st) {
  constexpr size_t kFloat = sizeof(float);
  size_t offset = 0;
  switch (d.type) {
    case kRegTemp:
      st.dstFile = kPlanFileTemp;
      st.dstOffset = static_cast<uint16_t>(4 * d.number);
      return true;
    case kRegRastOut:
      offset = d.number == kRastOutPosition ? offsetof(VertexShaderRegisters, position)
                                            : (d.number == kRastOutFog ? offsetof(VertexShaderRegisters, fog)
                                                                       : offsetof(VertexShaderRegisters, pointSize));
      break;
    case kRegAttrOut: offset = offsetof(VertexShaderRegisters, color) + 4 * kFloat * d.number; break;
    case kRegTexCrdOut: offset = offsetof(VertexShaderRegisters, texture) + 4 * kFloat * d.number; break;
    default: return false;
  }
  st.dstFile = kPlanFileRegisters;
  st.dstOffset = static_cast<uint16_t>(offset / kFloat);
  return true;
}

uint8_t planOp(uint32_t opcode) {
  switch (opcode) {
    case kOpMov: return kPlanMov;
    case kOpAdd: return kPlanAdd;
    case kOpSub: return kPlanSub;
    case kOpMul: return kPlanMul;
    case kOpMad: return kPlanMad;
    case kOpMin: return kPlanMin;
    case kOpMax: return kPlanMax;
    case kOpSlt: return kPlanSlt;
    case kOpSge: return kPlanSge;
    case kOpDp3: return kPlanDp3;
    case kOpDp4: return kPlanDp4;
    case kOpM4x4: return kPlanM4x4;
    case kOpM4x3: return kPlanM4x3;
    case kOpM3x4: return kPlanM3x4;
    case kOpM3x3: return kPlanM3x3;
    case kOpM3x2: return kPlanM3x2;
    default: return kPlanComponentWise;
  }
}

bool isComponentWise(uint32_t opcode) {
  switch (opcode) {
    case kOpFrc: case kOpRcp: case kOpRsq: case kOpExp: case kOpLog: case kOpExpp: case kOpLogp: case kOpLit:
    case kOpDst:
      return true;
    default: return false;
  }
}

// Marks the inputs st reads, and the temporaries it reads before all four
// of their components are written (`whole` has those written so far), in the
// plan; the matrix operand (the second source) reads `matrixRows` registers
// from the named one on.
void noteRegistersRead(const VertexPlanStep& st, int matrixRows, uint16_t whole, VertexPlan& plan) {
  for (int s = 0; s < st.sourceCount && s < 3; ++s) {
    const uint8_t file = st.src[s].file;
    if (file != kPlanFileTemp && file != kPlanFileRegisters) continue;
    const int first = st.src[s].operand.number;
    const int end = first + (s == 1 ? matrixRows : 1);
    for (int r = first; r < end && r < kPlanFileRegisterCount[file]; ++r) {
      const uint16_t bit = static_cast<uint16_t>(1u << r);
      if (file == kPlanFileRegisters) plan.inputsRead |= bit;
      if (file == kPlanFileTemp && !(whole & bit)) plan.tempsCleared |= bit;
    }
  }
}

}  // namespace

// vs.1.1 loads a0 by rounding down; out-of-range values read zero constants anyway.
int addressRegisterOf(float x) {
  if (!(x >= -1024.0f)) return -1024;
  if (x > 1024.0f) return 1024;
  return static_cast<int>(std::floor(x));
}

// The instructions that work on single components: rcp, rsq, exp, log, expp,
// logp, lit, dst and frc. Scalar ones read the last component of the
// swizzled source, which is the selected one under the replicate swizzle they
// require. r holds zeros on entry.
void componentWiseVertex(uint32_t opcode, const float a[4], const float b[4], float r[4]) {
  float one = 0.0f;  // the result of the scalar ones, on all four components
  switch (opcode) {
    case kOpFrc:
      for (int i = 0; i < 4; ++i) r[i] = a[i] - std::floor(a[i]);
      return;
    case kOpRcp: one = a[3] == 1.0f ? 1.0f : 1.0f / a[3]; break;
    case kOpRsq: {
      const float x = std::fabs(a[3]);
      one = x == 1.0f ? 1.0f : 1.0f / std::sqrt(x);
      break;
    }
    case kOpExp: one = std::exp2(a[3]); break;
    case kOpLog: one = std::log2(std::fabs(a[3])); break;
    case kOpExpp: {
      const float w = a[3];
      r[0] = std::exp2(std::floor(w));
      r[1] = w - std::floor(w);
      r[2] = std::exp2(w);
      r[3] = 1.0f;
      return;
    }
    case kOpLogp: {
      const float x = std::fabs(a[3]);
      int e = 0;
      const float mant = std::frexp(x, &e);
      r[0] = x == 0.0f ? -INFINITY : static_cast<float>(e - 1);
      r[1] = mant * 2.0f;
      r[2] = std::log2(x);
      r[3] = 1.0f;
      return;
    }
    case kOpLit: {
      r[0] = 1.0f;
      r[3] = 1.0f;
      const float power = std::fmax(-127.9961f, std::fmin(127.9961f, a[3]));
      if (a[0] > 0.0f) {
        r[1] = a[0];
        if (a[1] > 0.0f) r[2] = std::pow(a[1], power);
      }
      return;
    }
    case kOpDst:
      r[0] = 1.0f;
      r[1] = a[1] * b[1];
      r[2] = a[2];
      r[3] = b[3];
      return;
    default: return;
  }
  r[0] = r[1] = r[2] = r[3] = one;
}

void planVertexProgram(ShaderProgram& p) {
  VertexPlan plan;
  uint16_t wholeTemps = 0;  // temporaries with all four components written
  for (const ProgramInstruction& ins : p.instructions) {
    const uint32_t opcode = ins.opcode;
    const bool matrix = opcode >= kOpM4x4 && opcode <= kOpM3x2;
    if (opcode == kOpNop || (!matrix && !isComponentWise(opcode) && opcode > kOpSge)) continue;
    VertexPlanStep st;
    st.opcode = static_cast<uint8_t>(opcode);
    st.sourceCount = ins.sourceCount;
    for (int s = 0; s < ins.sourceCount && s < 3; ++s) {
      st.src[s] = planSource(ins.src[s]);
    }
    if (opcode == kOpMov && ins.dst.type == kRegAddr) {
      st.op = kPlanSetAddress;
      noteRegistersRead(st, 1, wholeTemps, plan);
      plan.steps.push_back(st);
      continue;
    }
    const int rows = opcode == kOpM4x4 || opcode == kOpM3x4 ? 4 : (opcode == kOpM3x2 ? 2 : 3);
    st.op = planOp(opcode);
    st.writeMask = static_cast<uint8_t>(ins.dst.writeMask & (matrix ? (1u << rows) - 1u : 0xFu));
    // Reads change nothing, so an instruction that writes nothing is dropped.
    if (st.writeMask == 0 || !planDest(ins.dst, st)) continue;
    if (matrix) {
      const VertexPlanSource& m = st.src[1];
      st.wholeRows = m.read == kPlanReadWhole && m.file != kPlanFileZero &&
                     static_cast<int>(m.operand.number) + rows <= kPlanFileRegisterCount[m.file];
    }
    noteRegistersRead(st, matrix ? rows : 1, wholeTemps, plan);
    if (st.dstFile == kPlanFileTemp && st.writeMask == 0xFu) wholeTemps |= static_cast<uint16_t>(1u << (st.dstOffset / 4));
    if (st.dstFile == kPlanFileRegisters) {
      plan.outputsWritten |= static_cast<uint16_t>(1u << ((st.dstOffset - kVertexOutputFirst) / 4));
    }
    plan.steps.push_back(st);
  }
  p.vertexPlan = std::move(plan);
}

void runVertexShader(const ShaderProgram& p, const float (*constants)[4], VertexShaderRegisters& io) {
  // Texture coordinates the program leaves unwritten read (0, 0, 0, 1).
  const Reg zero = _mm_setzero_ps();
  const Reg unitW = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
  _mm_storeu_ps(io.position, zero);
  _mm_storeu_ps(io.color[0], zero);
  _mm_storeu_ps(io.color[1], zero);
  for (float* t : io.texture) _mm_storeu_ps(t, unitW);
  _mm_storeu_ps(io.fog, zero);
  _mm_storeu_ps(io.pointSize, zero);
  VertexMachine m(constants, io);
  for (const VertexPlanStep& st : p.vertexPlan.steps) {
    const Reg a = m.read(st.src[0]);
    switch (st.op) {
      case kPlanMov: m.write(st, a); break;
      case kPlanAdd: m.write(st, _mm_add_ps(a, m.read(st.src[1]))); break;
      case kPlanSub: m.write(st, _mm_sub_ps(a, m.read(st.src[1]))); break;
      case kPlanMul: m.write(st, _mm_mul_ps(a, m.read(st.src[1]))); break;
      case kPlanMad: m.write(st, _mm_add_ps(_mm_mul_ps(a, m.read(st.src[1])), m.read(st.src[2]))); break;
      // minps and maxps answer the second operand unless the first is smaller
      // (larger): a < b ? a : b, as the scalar form.
      case kPlanMin: m.write(st, _mm_min_ps(a, m.read(st.src[1]))); break;
      case kPlanMax: m.write(st, _mm_max_ps(a, m.read(st.src[1]))); break;
      case kPlanSlt: m.write(st, ones(_mm_cmplt_ps(a, m.read(st.src[1])))); break;
      case kPlanSge: m.write(st, ones(_mm_cmpge_ps(a, m.read(st.src[1])))); break;
      case kPlanDp3: m.write(st, dot<false>(a, m.read(st.src[1]))); break;
      case kPlanDp4: m.write(st, dot<true>(a, m.read(st.src[1]))); break;
      case kPlanComponentWise:
        m.write(st, componentWise(st.opcode, a, st.sourceCount > 1 ? m.read(st.src[1]) : zero));
        break;
      case kPlanSetAddress: m.a0 = addressRegisterOf(_mm_cvtss_f32(a)); break;
      case kPlanM4x4: matrixProduct<4, true>(m, st, a); break;
      case kPlanM4x3: matrixProduct<3, true>(m, st, a); break;
      case kPlanM3x4: matrixProduct<4, false>(m, st, a); break;
      case kPlanM3x3: matrixProduct<3, false>(m, st, a); break;
      case kPlanM3x2: matrixProduct<2, false>(m, st, a); break;
      default: break;
    }
  }
}

int vertexShaderLaneWidth() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? 8 : 4;
}

void runVertexShaderBlock(const ShaderProgram& p, const float (*constants)[4], VertexShaderRegisters* io,
                          size_t count, int laneLimit) {
  const int lanes = laneLimit >= 8 && vertexShaderLaneWidth() == 8 ? 8 : 4;
  size_t first = 0;
  while (count - first >= 2) {
    const int active = count - first < static_cast<size_t>(lanes) ? static_cast<int>(count - first) : lanes;
    if (lanes == 8) {
      runVertexLanesEight(p.vertexPlan, constants, io + first, active);
    } else {
      LaneMachine<Lanes4>(constants, active).run(p.vertexPlan, io + first);
    }
    first += static_cast<size_t>(active);
  }
  // A vertex on its own costs less through the one-vertex machine than as a
  // block of empty lanes.
  if (first < count) runVertexShader(p, constants, io[first]);
}

}  // namespace kro
