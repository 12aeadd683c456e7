// The vs.1.1 machine over a block of vertices side by side, one vertex per
// vector lane: what vertex_machine.cpp (four SSE lanes) and
// vertex_machine_avx2.cpp (eight AVX2 lanes) instantiate with their lane
// types. Private to those two files; the eight-lane file includes it where
// its functions are compiled for AVX2, after vertex_plan.h.
//
// Registers are kept in structure-of-arrays form: one vector per register
// component, lane l holding vertex l's value. Each operation is the one the
// one-vertex machine does on that component, lane-wise and in the same order
// (products summed x, y, z, w; mad a multiply then an add; no fused form, as
// the build turns contraction off), so every lane's results are that
// machine's bit for bit. Swizzles and write masks cost nothing here: a
// component is read from whichever register component the swizzle names,
// and only the components in the mask are computed.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"
#include "platform/d3d9/shader/source_modifier_lanes.h"
#include "platform/d3d9/shader/vertex_machine.h"
#include "platform/d3d9/shader/vertex_plan.h"

namespace kro {

// The machine over one block. L gives the vector type V of L::kCount lanes
// and the lane-wise operations on it; lanes from `active` on hold no vertex
// and are neither read from nor written to the records.
template <class L>
class LaneMachine {
 public:
  using V = typename L::V;

  LaneMachine(const float (*constants)[4], int active) : constants_(constants[0]), active_(active) {}

  void run(const VertexPlan& plan, VertexShaderRegisters* io) {
    // Temporaries that may be read before they are written read zero;
    // inputs and outputs pass through the lanes only where the plan says.
    for (uint32_t m = plan.tempsCleared; m != 0; m &= m - 1) {
      V* const t = &temp_[4 * __builtin_ctz(m)];
      t[0] = t[1] = t[2] = t[3] = L::zero();
    }
    for (uint32_t m = plan.inputsRead; m != 0; m &= m - 1) {
      const int first = 4 * __builtin_ctz(m);
      L::gather(io, active_, first, &regs_[first]);
    }
    for (uint32_t m = plan.outputsWritten; m != 0; m &= m - 1) {
      V* const out = &regs_[kVertexOutputFirst + 4 * __builtin_ctz(m)];
      out[0] = out[1] = out[2] = L::zero();
      out[3] = L::splat(clearedOutput(static_cast<int>(out - regs_))[3]);
    }
    for (const VertexPlanStep& st : plan.steps) step(st);
    for (uint32_t m = plan.outputsWritten; m != 0; m &= m - 1) {
      const int first = kVertexOutputFirst + 4 * __builtin_ctz(m);
      L::scatter(&regs_[first], io, active_, first);
    }
    constexpr uint32_t kOutputs = (1u << kVertexOutputCount) - 1u;
    for (uint32_t m = ~plan.outputsWritten & kOutputs; m != 0; m &= m - 1) {
      const int first = kVertexOutputFirst + 4 * __builtin_ctz(m);
      const float* const cleared = clearedOutput(first);
      if (active_ == L::kCount) {
#pragma GCC unroll 8
        for (int l = 0; l < L::kCount; ++l) std::memcpy(reinterpret_cast<float*>(&io[l]) + first, cleared, 4 * sizeof(float));
      } else {
        for (int l = 0; l < active_; ++l) std::memcpy(reinterpret_cast<float*>(&io[l]) + first, cleared, 4 * sizeof(float));
      }
    }
  }

 private:
  // A register's four components, x to w, each on every lane.
  struct Quad {
    V c[4];
  };

  // Outputs start cleared: texture coordinates to (0, 0, 0, 1), the others to zero.
  static const float* clearedOutput(int first) {
    alignas(16) static constexpr float kCleared[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    return kCleared[first >= kVertexTextureFirst && first < kVertexTextureEnd ? 1 : 0];
  }

  // Component `index % 4` of register `index / 4` of a file, on every lane.
  V fetch(uint8_t file, int index) const {
    switch (file) {
      case kPlanFileTemp: return temp_[index];
      case kPlanFileRegisters: return regs_[index];
      case kPlanFileConst: return L::splat(constants_[index]);
      default: return L::zero();
    }
  }

  // Constant register first + a0, component `component`: each lane with its
  // own a0, zero outside the constant file.
  V relative(int first, int component) const {
    alignas(32) float v[L::kCount] = {};
    for (int l = 0; l < active_; ++l) {
      const int r = first + a0_[l];
      if (r >= 0 && r < kVertexShaderConstantCount) v[l] = constants_[4 * r + component];
    }
    return L::load(v);
  }

  // Component i of s read through its decoded operand, `row` registers past
  // the named one for matrix rows; past the end of its file it reads zero.
  __attribute__((noinline)) V general(const VertexPlanSource& s, int row, int i) const {
    const int number = static_cast<int>(s.operand.number) + row;
    const int component = s.operand.swizzle[i];
    V v = L::zero();
    if (s.operand.relative) {
      v = relative(number, component);
    } else if (number < kPlanFileRegisterCount[s.file]) {
      // A broadcast read's offset also holds the component it takes: drop it.
      v = fetch(s.file, (s.offset & ~3) + 4 * row + component);
    }
    return modifiedLanes<L>(s.operand.modifier, v);
  }

  // All four components of s. Plain and broadcast reads are loads (of the
  // register the plan marked for setting up); a read through the operand
  // computes only the components in `need` (a per-lane loop for a0-relative
  // reads) and leaves the others zero.
  __attribute__((always_inline)) Quad read(const VertexPlanSource& s, uint32_t need) const {
    const V* const lanes = s.file == kPlanFileTemp ? temp_ : regs_;
    const float* const constant = constants_ + s.offset;
    switch (s.read << 2 | s.file) {
      case kPlanReadWhole << 2 | kPlanFileTemp:
      case kPlanReadWhole << 2 | kPlanFileRegisters: {
        const V* const p = lanes + s.offset;
        return Quad{{p[0], p[1], p[2], p[3]}};
      }
      case kPlanReadBroadcast << 2 | kPlanFileTemp:
      case kPlanReadBroadcast << 2 | kPlanFileRegisters: {
        const V x = lanes[s.offset];
        return Quad{{x, x, x, x}};
      }
      case kPlanReadWhole << 2 | kPlanFileConst:
        return Quad{{L::splat(constant[0]), L::splat(constant[1]), L::splat(constant[2]), L::splat(constant[3])}};
      case kPlanReadBroadcast << 2 | kPlanFileConst: {
        const V x = L::splat(constant[0]);
        return Quad{{x, x, x, x}};
      }
      case kPlanReadWhole << 2 | kPlanFileZero:
      case kPlanReadBroadcast << 2 | kPlanFileZero: return Quad{{L::zero(), L::zero(), L::zero(), L::zero()}};
      default: {
        Quad q;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) q.c[i] = need & (1u << i) ? general(s, 0, i) : L::zero();
        return q;
      }
    }
  }

  __attribute__((always_inline)) void write(const VertexPlanStep& st, const Quad& r) {
    V* const dst = (st.dstFile == kPlanFileTemp ? temp_ : regs_) + st.dstOffset;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      if (st.writeMask & (1u << i)) dst[i] = r.c[i];
    }
  }

  // x * x' + y * y' + z * z' (+ w * w'), summed in that order.
  template <int Size>
  static V dot(const Quad& a, const Quad& b) {
    V sum = L::add(L::mul(a.c[0], b.c[0]), L::mul(a.c[1], b.c[1]));
    sum = L::add(sum, L::mul(a.c[2], b.c[2]));
    return Size == 4 ? L::add(sum, L::mul(a.c[3], b.c[3])) : sum;
  }

  // m4x4 .. m3x2: row n is the n-th register after the named one, its dot
  // product with a lands in component n.
  template <int Rows, int Size>
  void matrix(const VertexPlanStep& st) {
    constexpr uint32_t kNeed = Size == 4 ? 0xFu : 0x7u;
    const Quad a = read(st.src[0], kNeed);
    const VertexPlanSource& m = st.src[1];
    Quad r = {{L::zero(), L::zero(), L::zero(), L::zero()}};
#pragma GCC unroll 4
    for (int n = 0; n < Rows; ++n) {
      Quad row = {{L::zero(), L::zero(), L::zero(), L::zero()}};
      if (st.wholeRows && m.file == kPlanFileConst) {
        const float* const p = constants_ + m.offset + 4 * n;
#pragma GCC unroll 4
        for (int k = 0; k < Size; ++k) row.c[k] = L::splat(p[k]);
      } else if (st.wholeRows) {
        const V* const p = (m.file == kPlanFileTemp ? temp_ : regs_) + m.offset + 4 * n;
#pragma GCC unroll 4
        for (int k = 0; k < Size; ++k) row.c[k] = p[k];
      } else {
        for (int k = 0; k < Size; ++k) row.c[k] = general(m, n, k);
      }
      r.c[n] = dot<Size>(a, row);
    }
    write(st, r);
  }

  // The one-component operations lane by lane, through the one-vertex code.
  void componentWise(const VertexPlanStep& st) {
    const Quad a = read(st.src[0], 0xFu);
    const Quad b = st.sourceCount > 1 ? read(st.src[1], 0xFu) : Quad{{L::zero(), L::zero(), L::zero(), L::zero()}};
    alignas(32) float av[4][L::kCount];
    alignas(32) float bv[4][L::kCount];
    alignas(32) float rv[4][L::kCount] = {};
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
      L::store(av[c], a.c[c]);
      L::store(bv[c], b.c[c]);
    }
    for (int l = 0; l < active_; ++l) {
      const float x[4] = {av[0][l], av[1][l], av[2][l], av[3][l]};
      const float y[4] = {bv[0][l], bv[1][l], bv[2][l], bv[3][l]};
      float z[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      componentWiseVertex(st.opcode, x, y, z);
      for (int c = 0; c < 4; ++c) rv[c][l] = z[c];
    }
    Quad r;
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) r.c[c] = L::load(rv[c]);
    write(st, r);
  }

  void setAddress(const VertexPlanStep& st) {
    alignas(32) float v[L::kCount];
    L::store(v, read(st.src[0], 0x1u).c[0]);
    for (int l = 0; l < active_; ++l) a0_[l] = addressRegisterOf(v[l]);
  }

  // add .. sge and mad on all four components; write keeps the masked ones.
  // The vector min and max answer the second operand unless the first is
  // smaller (larger): a < b ? a : b, as the one-vertex machine.
  template <int Op>
  void componentOp(const VertexPlanStep& st) {
    const uint32_t mask = st.writeMask;
    const Quad a = read(st.src[0], mask);
    const Quad b = read(st.src[1], mask);
    const Quad c = Op == kPlanMad ? read(st.src[2], mask) : a;
    Quad r;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const V x = a.c[i], y = b.c[i];
      if (Op == kPlanAdd) r.c[i] = L::add(x, y);
      if (Op == kPlanSub) r.c[i] = L::sub(x, y);
      if (Op == kPlanMul) r.c[i] = L::mul(x, y);
      if (Op == kPlanMad) r.c[i] = L::add(L::mul(x, y), c.c[i]);
      if (Op == kPlanMin) r.c[i] = L::min(x, y);
      if (Op == kPlanMax) r.c[i] = L::max(x, y);
      if (Op == kPlanSlt) r.c[i] = L::bitAnd(L::less(x, y), L::splat(1.0f));
      if (Op == kPlanSge) r.c[i] = L::bitAnd(L::greaterEqual(x, y), L::splat(1.0f));
    }
    write(st, r);
  }

  // Inlined into run's loop: a call per step costs the frame of the largest operation.
  __attribute__((always_inline)) void step(const VertexPlanStep& st) {
    switch (st.op) {
      case kPlanMov: write(st, read(st.src[0], st.writeMask)); break;
      case kPlanAdd: componentOp<kPlanAdd>(st); break;
      case kPlanSub: componentOp<kPlanSub>(st); break;
      case kPlanMul: componentOp<kPlanMul>(st); break;
      case kPlanMad: componentOp<kPlanMad>(st); break;
      case kPlanMin: componentOp<kPlanMin>(st); break;
      case kPlanMax: componentOp<kPlanMax>(st); break;
      case kPlanSlt: componentOp<kPlanSlt>(st); break;
      case kPlanSge: componentOp<kPlanSge>(st); break;
      case kPlanDp3:
      case kPlanDp4: {
        const bool four = st.op == kPlanDp4;
        const Quad a = read(st.src[0], four ? 0xFu : 0x7u);
        const Quad b = read(st.src[1], four ? 0xFu : 0x7u);
        const V d = four ? dot<4>(a, b) : dot<3>(a, b);
        write(st, Quad{{d, d, d, d}});
        break;
      }
      case kPlanComponentWise: componentWise(st); break;
      case kPlanSetAddress: setAddress(st); break;
      case kPlanM4x4: matrix<4, 4>(st); break;
      case kPlanM4x3: matrix<3, 4>(st); break;
      case kPlanM3x4: matrix<4, 3>(st); break;
      case kPlanM3x3: matrix<3, 3>(st); break;
      case kPlanM3x2: matrix<2, 3>(st); break;
      default: break;
    }
  }

  const float* constants_;  // c0..c255, four floats each
  int active_;
  int a0_[L::kCount] = {};
  V temp_[4 * kVertexShaderTempCount];
  V regs_[kVertexRegisterFloats];  // inputs and outputs, one vector per float of VertexShaderRegisters
};

}  // namespace kro
