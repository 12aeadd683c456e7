// The ps.1.4 machine running a program's plan over one quad (four SSE lanes,
// pixel_machine.cpp) or two quads side by side (eight AVX2 lanes,
// pixel_machine_avx2.cpp). Private to those two files; the eight-lane file
// includes it where its functions are compiled for AVX2, after the headers
// with inline functions of their own.
//
// L gives the vector type V, its colour record Color, the lane-wise
// operations on V, the draw's registers at its width and the texture lookup
// into a Color; Q is the quad or pair record
// (texture, color, result, depth, depthWritten, killed). Every lane does the
// same float operations in the same order at either width (the build turns
// contraction off), so a pixel's values do not depend on the width.
#pragma once

#include <cstdint>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/pixel_machine.h"

namespace kro {

template <class L>
struct PixelLaneMachine {
  using V = typename L::V;

  // f(0) .. f(3), written out: the steps' work on each component.
  template <typename F>
  static inline void eachComponent(F f) {
    f(0);
    f(1);
    f(2);
    f(3);
  }

  // Negate, bias, sign (_bx2), complement (1-), _x2 and their negations, as
  // applySourceModifier does for one value. _dz and _dw leave values alone here.
  static inline void applyModifier(uint32_t modifier, V v[4]) {
    const V one = L::splat(1.0f), two = L::splat(2.0f), half = L::splat(0.5f);
    switch (modifier) {
      case kSrcModNeg: eachComponent([&](int i) { v[i] = L::negate(v[i]); }); break;
      case kSrcModBias: eachComponent([&](int i) { v[i] = L::sub(v[i], half); }); break;
      case kSrcModBiasNeg: eachComponent([&](int i) { v[i] = L::sub(half, v[i]); }); break;
      case kSrcModSign: eachComponent([&](int i) { v[i] = L::sub(L::mul(two, v[i]), one); }); break;
      case kSrcModSignNeg: eachComponent([&](int i) { v[i] = L::sub(one, L::mul(two, v[i])); }); break;
      case kSrcModComp: eachComponent([&](int i) { v[i] = L::sub(one, v[i]); }); break;
      case kSrcModX2: eachComponent([&](int i) { v[i] = L::mul(two, v[i]); }); break;
      case kSrcModX2Neg: eachComponent([&](int i) { v[i] = L::mul(L::splat(-2.0f), v[i]); }); break;
      default: break;
    }
  }

  // A source's four components: the register itself for a direct read, else
  // swizzled and modified into `buffer`.
  static inline const V* fetch(const V* const* regs, const PixelPlanSource& s, V buffer[4]) {
    const V* r = regs[s.reg];
    if (s.direct) return r;
    eachComponent([&](int i) { buffer[i] = r[s.swizzle[i]]; });
    applyModifier(s.modifier, buffer);
    return buffer;
  }

  // The result shift, saturation or else the register range (NaN clamps
  // low), then the write mask. A scale of one is left out: it changes no
  // value the clamps let through. A saturated value lies in 0..1, which the
  // range holds (maxValue >= 1): its clamp would change nothing.
  static inline void finish(const PixelPlanStep& st, V low, V high, V r[4], V* dst) {
    if (st.scale != 1.0f) {
      const V scale = L::splat(st.scale);
      eachComponent([&](int i) { r[i] = L::mul(r[i], scale); });
    }
    if (st.saturate) {
      eachComponent([&](int i) { r[i] = L::min(L::max(r[i], L::zero()), L::splat(1.0f)); });
    } else {
      eachComponent([&](int i) { r[i] = L::min(L::max(r[i], low), high); });
    }
    if (st.writeMask == 0xF) {
      eachComponent([&](int i) { dst[i] = r[i]; });
    } else {
      eachComponent([&](int i) {
        if (st.writeMask & (1u << i)) dst[i] = r[i];
      });
    }
  }

  // Texture coordinates of a texld or texcrd source, projected by _dz or _dw.
  static inline void coordinates(const V* const* regs, const PixelPlanStep& st, V out[4]) {
    V buffer[4];
    const V* c = fetch(regs, st.src[0], buffer);
    eachComponent([&](int i) { out[i] = c[i]; });
    if (st.projection == 0) return;
    const V d = out[st.projection];
    const V project = L::notEqual(d, L::zero());
    const V inv = L::div(L::splat(1.0f), d);
    out[0] = L::select(project, L::mul(out[0], inv), out[0]);
    out[1] = L::select(project, L::mul(out[1], inv), out[1]);
  }

  // The arithmetic steps' results over all four components.
  static inline void arithmetic(const V* const* regs, const V (*bump)[4], const PixelPlanStep& st, V r[4]) {
    V bufferA[4], bufferB[4], bufferC[4];
    const V* a = fetch(regs, st.src[0], bufferA);
    const V* b = fetch(regs, st.src[1], bufferB);
    const V* c = fetch(regs, st.src[2], bufferC);
    switch (st.op) {
      case kPixelMov: eachComponent([&](int i) { r[i] = a[i]; }); break;
      case kPixelAdd: eachComponent([&](int i) { r[i] = L::add(a[i], b[i]); }); break;
      case kPixelSub: eachComponent([&](int i) { r[i] = L::sub(a[i], b[i]); }); break;
      case kPixelMul: eachComponent([&](int i) { r[i] = L::mul(a[i], b[i]); }); break;
      case kPixelMad: eachComponent([&](int i) { r[i] = L::add(L::mul(a[i], b[i]), c[i]); }); break;
      case kPixelLrp:
        eachComponent(
            [&](int i) { r[i] = L::add(L::mul(a[i], b[i]), L::mul(L::sub(L::splat(1.0f), a[i]), c[i])); });
        break;
      case kPixelDp3:
        r[0] = r[1] = r[2] = r[3] = L::add(L::add(L::mul(a[0], b[0]), L::mul(a[1], b[1])), L::mul(a[2], b[2]));
        break;
      case kPixelDp4:
        r[0] = r[1] = r[2] = r[3] =
            L::add(L::add(L::add(L::mul(a[0], b[0]), L::mul(a[1], b[1])), L::mul(a[2], b[2])), L::mul(a[3], b[3]));
        break;
      case kPixelCnd:
        eachComponent([&](int i) { r[i] = L::select(L::greater(a[i], L::splat(0.5f)), b[i], c[i]); });
        break;
      case kPixelCmp:
        eachComponent([&](int i) { r[i] = L::select(L::greaterEqual(a[i], L::zero()), b[i], c[i]); });
        break;
      default: {
        // bem: dst.rg = src0.rg + the stage's bump matrix times src1.rg.
        const V* m = bump[st.stage];
        r[0] = L::add(L::add(a[0], L::mul(m[0], b[0])), L::mul(m[2], b[1]));
        r[1] = L::add(L::add(a[1], L::mul(m[1], b[0])), L::mul(m[3], b[1]));
        r[2] = a[2];
        r[3] = a[3];
        break;
      }
    }
  }

  template <class Q>
  static void run(const ShaderProgram& p, const PixelShaderDraw& d, Q& q) {
    const PixelPlan& plan = p.pixelPlan;
    const V zeroRegister[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    // r0..r5 and the hold register; a temporary is read before it is written
    // only where tempsCleared says so.
    V locals[kPixelPlanHold + 1][4];
    const V* regs[kPixelPlanRegisterCount];
    for (int r = 0; r <= kPixelPlanHold; ++r) regs[r] = locals[r];
    for (int r = 0; r < kPixelShaderTextureCount; ++r) {
      regs[kPixelPlanTexture + r] = q.texture[r] ? q.texture[r] : zeroRegister;
    }
    for (int r = 0; r < 2; ++r) regs[kPixelPlanColor + r] = q.color[r] ? q.color[r] : zeroRegister;
    const V(*constants)[4] = L::constants(d);
    for (int r = 0; r < kPixelShaderConstantCount; ++r) regs[kPixelPlanConst + r] = constants[r];
    regs[kPixelPlanZero] = zeroRegister;
    for (int r = 0; r < kPixelShaderTempCount; ++r) {
      if (!((plan.tempsCleared >> r) & 1u)) continue;
      for (V& c : locals[r]) c = L::zero();
    }
    const V low = L::low(d), high = L::high(d);
    q.killed = 0;
    q.depthWritten = false;
    // A step's result. texld's lookup writes its colour record in place:
    // copying a returned record here cost a stall on store forwarding.
    typename L::Color result;
    V* const r = result.c;
    for (const PixelPlanStep& st : plan.steps) {
      switch (st.op) {
        case kPixelTexLoad:
          coordinates(regs, st, r);
          L::sample(d.samplers[st.stage], r[0], r[1], result);
          break;
        case kPixelTexCoord:
          coordinates(regs, st, r);
          r[3] = L::splat(1.0f);
          break;
        case kPixelTexKill: {
          const V* v = regs[st.dst];
          const V zero = L::zero();
          const V negative = L::either(L::either(L::less(v[0], zero), L::less(v[1], zero)), L::less(v[2], zero));
          q.killed = static_cast<uint8_t>(q.killed | L::bits(negative));
          continue;
        }
        case kPixelTexDepth: {
          // depth = r5.r / r5.g, 1 where g is zero.
          const V* v = regs[st.dst];
          q.depth = L::select(L::equal(v[1], L::zero()), L::splat(1.0f), L::div(v[0], v[1]));
          q.depthWritten = true;
          continue;
        }
        case kPixelCommit:
          eachComponent([&](int i) {
            if (st.writeMask & (1u << i)) locals[st.dst][i] = locals[kPixelPlanHold][i];
          });
          continue;
        default:
          arithmetic(regs, L::bump(d), st, r);
          break;
      }
      finish(st, low, high, r, locals[st.dst]);
    }
    for (int i = 0; i < 4; ++i) q.result.c[i] = locals[kPixelPlanTemp][i];
  }
};

}  // namespace kro
