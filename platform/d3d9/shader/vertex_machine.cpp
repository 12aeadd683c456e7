// The vs.1.1 instruction set over float registers. A register's four
// components travel together in one SSE vector; every lane does exactly the
// scalar arithmetic, in the same order (no fused multiply-add, dot products
// summed from x to w), so results match a component-by-component machine bit
// for bit. Swizzles, modifiers and masks are looked at only when they are not
// the plain .xyzw, none and full that most instructions carry.
#include "platform/d3d9/shader/vertex_machine.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "platform/d3d9/shader/operand.h"

namespace kro {
namespace {

using Reg = __m128;

alignas(16) const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

inline Reg splat(float x) { return _mm_set1_ps(x); }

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

inline bool plainSwizzle(const ShaderSourceOperand& s) {
  return s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
}

// The source modifiers of applySourceModifier, on all four components at once.
Reg modify(uint32_t modifier, Reg x) {
  switch (modifier) {
    case kSrcModNeg: return _mm_xor_ps(x, splat(-0.0f));
    case kSrcModBias: return _mm_sub_ps(x, splat(0.5f));
    case kSrcModBiasNeg: return _mm_sub_ps(splat(0.5f), x);
    case kSrcModSign: return _mm_sub_ps(_mm_mul_ps(splat(2.0f), x), splat(1.0f));
    case kSrcModSignNeg: return _mm_sub_ps(splat(1.0f), _mm_mul_ps(splat(2.0f), x));
    case kSrcModComp: return _mm_sub_ps(splat(1.0f), x);
    case kSrcModX2: return _mm_mul_ps(splat(2.0f), x);
    case kSrcModX2Neg: return _mm_mul_ps(splat(-2.0f), x);
    default: return x;
  }
}

struct Machine {
  const float (*constants)[4];
  VertexShaderRegisters& io;
  int a0 = 0;
  alignas(16) float temp[kVertexShaderTempCount][4];

  // Temporaries read before they are written read zero. They are cleared by
  // whole-vector stores: a block clear costs more than the short programs.
  Machine(const float (*c)[4], VertexShaderRegisters& registers) : constants(c), io(registers) {
    for (float* t : temp) _mm_store_ps(t, _mm_setzero_ps());
  }

  const float* sourceRegister(const ShaderSourceOperand& s, int offset) const {
    switch (s.type) {
      case kRegTemp: return temp[s.number];
      case kRegInput: return io.input[s.number];
      case kRegConst: {
        const int index = static_cast<int>(s.number) + offset + (s.relative ? a0 : 0);
        return (index < 0 || index >= kVertexShaderConstantCount) ? kZero : constants[index];
      }
      default: return kZero;
    }
  }

  // Source s, reading `offset` registers past the named one (the m4x4 rows).
  Reg read(const ShaderSourceOperand& s, int offset = 0) const {
    const float* v = sourceRegister(s, offset);
    const Reg x = plainSwizzle(s) ? _mm_loadu_ps(v) : _mm_setr_ps(v[s.swizzle[0]], v[s.swizzle[1]],
                                                                  v[s.swizzle[2]], v[s.swizzle[3]]);
    return s.modifier == kSrcModNone ? x : modify(s.modifier, x);
  }

  float* destRegister(const ShaderDestOperand& d) {
    switch (d.type) {
      case kRegTemp: return temp[d.number];
      case kRegRastOut:
        return d.number == kRastOutPosition ? io.position : (d.number == kRastOutFog ? io.fog : io.pointSize);
      case kRegAttrOut: return io.color[d.number];
      case kRegTexCrdOut: return io.texture[d.number];
      default: return nullptr;
    }
  }

  void write(const ShaderDestOperand& d, Reg r, uint32_t mask) {
    float* const dst = destRegister(d);
    if (dst == nullptr) return;
    // Whole-register stores only: a narrower store read back whole by the
    // next instruction would stall the load.
    const Reg keep = _mm_load_ps(reinterpret_cast<const float*>(&kMaskLanes[mask & 0xFu]));
    _mm_storeu_ps(dst, mask == 0xFu ? r : _mm_or_ps(_mm_and_ps(keep, r), _mm_andnot_ps(keep, _mm_loadu_ps(dst))));
  }
};

// x + y + z (+ w) of the products, summed in that order as the scalar form does.
inline float dot3(Reg a, Reg b) {
  alignas(16) float p[4];
  _mm_store_ps(p, _mm_mul_ps(a, b));
  return p[0] + p[1] + p[2];
}
inline float dot4(Reg a, Reg b) {
  alignas(16) float p[4];
  _mm_store_ps(p, _mm_mul_ps(a, b));
  return p[0] + p[1] + p[2] + p[3];
}

inline Reg ones(Reg mask) { return _mm_and_ps(mask, splat(1.0f)); }

// vs.1.1 loads a0 by rounding down; out-of-range values read zero constants anyway.
int addressOf(float x) {
  if (!(x >= -1024.0f)) return -1024;
  if (x > 1024.0f) return 1024;
  return static_cast<int>(std::floor(x));
}

// The instructions that work on single components: rcp, rsq, exp, log, expp,
// logp, lit, dst and frc. Scalar ones read the last component of the
// swizzled source, which is the selected one under the replicate swizzle they
// require.
Reg componentWise(uint32_t opcode, Reg av, Reg bv) {
  alignas(16) float a[4];
  alignas(16) float b[4];
  alignas(16) float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  _mm_store_ps(a, av);
  _mm_store_ps(b, bv);
  switch (opcode) {
    case kOpFrc:
      for (int i = 0; i < 4; ++i) r[i] = a[i] - std::floor(a[i]);
      break;
    case kOpRcp: return splat(a[3] == 1.0f ? 1.0f : 1.0f / a[3]);
    case kOpRsq: {
      const float x = std::fabs(a[3]);
      return splat(x == 1.0f ? 1.0f : 1.0f / std::sqrt(x));
    }
    case kOpExp: return splat(std::exp2(a[3]));
    case kOpLog: return splat(std::log2(std::fabs(a[3])));
    case kOpExpp: {
      const float w = a[3];
      r[0] = std::exp2(std::floor(w));
      r[1] = w - std::floor(w);
      r[2] = std::exp2(w);
      r[3] = 1.0f;
      break;
    }
    case kOpLogp: {
      const float x = std::fabs(a[3]);
      int e = 0;
      const float mant = std::frexp(x, &e);
      r[0] = x == 0.0f ? -INFINITY : static_cast<float>(e - 1);
      r[1] = mant * 2.0f;
      r[2] = std::log2(x);
      r[3] = 1.0f;
      break;
    }
    case kOpLit: {
      r[0] = 1.0f;
      r[3] = 1.0f;
      const float power = std::fmax(-127.9961f, std::fmin(127.9961f, a[3]));
      if (a[0] > 0.0f) {
        r[1] = a[0];
        if (a[1] > 0.0f) r[2] = std::pow(a[1], power);
      }
      break;
    }
    case kOpDst:
      r[0] = 1.0f;
      r[1] = a[1] * b[1];
      r[2] = a[2];
      r[3] = b[3];
      break;
    default: break;
  }
  return _mm_load_ps(r);
}

// m4x4, m4x3, m3x4, m3x3 and m3x2: one dot product per row, the rows read
// from consecutive registers after the named one.
void matrixProduct(Machine& m, const ProgramInstruction& ins) {
  const bool four = ins.opcode == kOpM4x4 || ins.opcode == kOpM4x3;
  const int rows = ins.opcode == kOpM4x4 || ins.opcode == kOpM3x4 ? 4 : (ins.opcode == kOpM3x2 ? 2 : 3);
  const Reg a = m.read(ins.src[0]);
  const auto row = [&](int n) {
    if (n >= rows) return 0.0f;
    const Reg mrow = m.read(ins.src[1], n);
    return four ? dot4(a, mrow) : dot3(a, mrow);
  };
  // Four named results, not an array filled in a loop: the vector is built in
  // registers.
  const float r0 = row(0);
  const float r1 = row(1);
  const float r2 = row(2);
  const float r3 = row(3);
  m.write(ins.dst, _mm_setr_ps(r0, r1, r2, r3), ins.dst.writeMask & ((1u << rows) - 1u));
}

}  // namespace

void runVertexShader(const ShaderProgram& p, const float (*constants)[4], VertexShaderRegisters& io) {
  std::memset(io.position, 0, sizeof(io.position));
  std::memset(io.color, 0, sizeof(io.color));
  // Texture coordinates the program leaves unwritten read (0, 0, 0, 1).
  for (float* t : io.texture) {
    t[0] = t[1] = t[2] = 0.0f;
    t[3] = 1.0f;
  }
  std::memset(io.fog, 0, sizeof(io.fog));
  std::memset(io.pointSize, 0, sizeof(io.pointSize));
  Machine m(constants, io);
  const Reg zero = _mm_setzero_ps();
  for (const ProgramInstruction& ins : p.instructions) {
    if (ins.opcode == kOpNop) continue;
    if (ins.opcode >= kOpM4x4 && ins.opcode <= kOpM3x2) {
      matrixProduct(m, ins);
      continue;
    }
    const Reg a = ins.sourceCount > 0 ? m.read(ins.src[0]) : zero;
    const Reg b = ins.sourceCount > 1 ? m.read(ins.src[1]) : zero;
    Reg r = zero;
    switch (ins.opcode) {
      case kOpMov:
        if (ins.dst.type == kRegAddr) {
          m.a0 = addressOf(_mm_cvtss_f32(a));
          continue;
        }
        r = a;
        break;
      case kOpAdd: r = _mm_add_ps(a, b); break;
      case kOpSub: r = _mm_sub_ps(a, b); break;
      case kOpMul: r = _mm_mul_ps(a, b); break;
      case kOpMad: r = _mm_add_ps(_mm_mul_ps(a, b), ins.sourceCount > 2 ? m.read(ins.src[2]) : zero); break;
      // minps and maxps answer the second operand unless the first is smaller
      // (larger): a < b ? a : b, as the scalar form.
      case kOpMin: r = _mm_min_ps(a, b); break;
      case kOpMax: r = _mm_max_ps(a, b); break;
      case kOpSlt: r = ones(_mm_cmplt_ps(a, b)); break;
      case kOpSge: r = ones(_mm_cmpge_ps(a, b)); break;
      case kOpDp3: r = splat(dot3(a, b)); break;
      case kOpDp4: r = splat(dot4(a, b)); break;
      case kOpFrc:
      case kOpRcp:
      case kOpRsq:
      case kOpExp:
      case kOpLog:
      case kOpExpp:
      case kOpLogp:
      case kOpLit:
      case kOpDst: r = componentWise(ins.opcode, a, b); break;
      default: continue;
    }
    m.write(ins.dst, r, ins.dst.writeMask);
  }
}

}  // namespace kro
