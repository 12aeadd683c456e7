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

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/pixel_machine.h"
#include "platform/d3d9/shader/source_modifier_lanes.h"

namespace kro {

template <class L>
struct PixelLaneMachine {
  using V = typename L::V;

  // f(i) for each component i in mask, written out: the steps' work on the
  // components they write or read. The plan leaves in a step's masks only
  // the components something reads later, so the others are neither
  // computed nor read (they may hold no value).
  template <typename F>
  __attribute__((always_inline)) static inline void eachIn(uint32_t mask, F f) {
    if (mask & 1u) f(0);
    if (mask & 2u) f(1);
    if (mask & 4u) f(2);
    if (mask & 8u) f(3);
  }

  // One value through the source modifier Modifier.
  template <uint32_t Modifier>
  __attribute__((always_inline)) static inline V modified(V x) {
    return modifiedLanes<L>(Modifier, x);
  }

  // modified() over the components of mask.
  __attribute__((always_inline)) static inline void applyModifier(uint32_t modifier, uint32_t mask, V v[4]) {
    switch (modifier) {
      case kSrcModNeg: eachIn(mask, [&](int i) { v[i] = modified<kSrcModNeg>(v[i]); }); break;
      case kSrcModBias: eachIn(mask, [&](int i) { v[i] = modified<kSrcModBias>(v[i]); }); break;
      case kSrcModBiasNeg: eachIn(mask, [&](int i) { v[i] = modified<kSrcModBiasNeg>(v[i]); }); break;
      case kSrcModSign: eachIn(mask, [&](int i) { v[i] = modified<kSrcModSign>(v[i]); }); break;
      case kSrcModSignNeg: eachIn(mask, [&](int i) { v[i] = modified<kSrcModSignNeg>(v[i]); }); break;
      case kSrcModComp: eachIn(mask, [&](int i) { v[i] = modified<kSrcModComp>(v[i]); }); break;
      case kSrcModX2: eachIn(mask, [&](int i) { v[i] = modified<kSrcModX2>(v[i]); }); break;
      case kSrcModX2Neg: eachIn(mask, [&](int i) { v[i] = modified<kSrcModX2Neg>(v[i]); }); break;
      default: break;
    }
  }

  // The components of a source its step reads: the register itself for a
  // direct read, else swizzled and modified into `buffer`.
  __attribute__((always_inline)) static inline const V* fetch(const V* const* regs, const PixelPlanSource& s, V buffer[4]) {
    const V* r = regs[s.reg];
    if (s.direct) return r;
    eachIn(s.reads, [&](int i) { buffer[i] = r[s.swizzle[i]]; });
    applyModifier(s.modifier, s.reads, buffer);
    return buffer;
  }

  // The result shift, saturation or else the register range (NaN clamps
  // low), then the write, on the components of the write mask. A scale of
  // one is left out: it changes no value the clamps let through. A saturated
  // value lies in 0..1, which the range holds (maxValue >= 1): its clamp
  // would change nothing.
  __attribute__((always_inline)) static inline void finish(const PixelPlanStep& st, V low, V high, const V r[4], V* dst) {
    const V scale = L::splat(st.scale);
    const bool scaled = st.scale != 1.0f;
    if (st.saturate) {
      const V zero = L::zero(), one = L::splat(1.0f);
      eachIn(st.writeMask, [&](int i) { dst[i] = L::min(L::max(scaled ? L::mul(r[i], scale) : r[i], zero), one); });
    } else {
      eachIn(st.writeMask, [&](int i) { dst[i] = L::min(L::max(scaled ? L::mul(r[i], scale) : r[i], low), high); });
    }
  }

  // Texture coordinates of a texld or texcrd source, projected by _dz or _dw.
  __attribute__((always_inline)) static inline void coordinates(const V* const* regs, const PixelPlanStep& st, V out[4]) {
    V buffer[4];
    const PixelPlanSource& s = st.src[0];
    const V* c = fetch(regs, s, buffer);
    eachIn(s.reads, [&](int i) { out[i] = c[i]; });
    if (st.projection == 0 || (s.reads & 0x3) == 0) return;
    const V d = out[st.projection];
    const V project = L::notEqual(d, L::zero());
    const V inv = L::div(L::splat(1.0f), d);
    eachIn(s.reads & 0x3, [&](int i) { out[i] = L::select(project, L::mul(out[i], inv), out[i]); });
  }

  // The arithmetic steps' results on the components of the write mask.
  __attribute__((always_inline)) static inline void arithmetic(const V* const* regs, const V (*bump)[4], const PixelPlanStep& st, V r[4]) {
    V bufferA[4], bufferB[4], bufferC[4];
    const V* a = fetch(regs, st.src[0], bufferA);
    const V* b = fetch(regs, st.src[1], bufferB);
    const V* c = fetch(regs, st.src[2], bufferC);
    const uint32_t m = st.writeMask;
    switch (st.op) {
      case kPixelMov: eachIn(m, [&](int i) { r[i] = a[i]; }); break;
      case kPixelAdd: eachIn(m, [&](int i) { r[i] = L::add(a[i], b[i]); }); break;
      case kPixelSub: eachIn(m, [&](int i) { r[i] = L::sub(a[i], b[i]); }); break;
      case kPixelMul: eachIn(m, [&](int i) { r[i] = L::mul(a[i], b[i]); }); break;
      case kPixelMad: eachIn(m, [&](int i) { r[i] = L::add(L::mul(a[i], b[i]), c[i]); }); break;
      case kPixelLrp:
        eachIn(m, [&](int i) { r[i] = L::add(L::mul(a[i], b[i]), L::mul(L::sub(L::splat(1.0f), a[i]), c[i])); });
        break;
      case kPixelDp3:
        r[0] = r[1] = r[2] = r[3] = L::add(L::add(L::mul(a[0], b[0]), L::mul(a[1], b[1])), L::mul(a[2], b[2]));
        break;
      case kPixelDp4:
        r[0] = r[1] = r[2] = r[3] =
            L::add(L::add(L::add(L::mul(a[0], b[0]), L::mul(a[1], b[1])), L::mul(a[2], b[2])), L::mul(a[3], b[3]));
        break;
      case kPixelCnd:
        eachIn(m, [&](int i) { r[i] = L::select(L::greater(a[i], L::splat(0.5f)), b[i], c[i]); });
        break;
      case kPixelCmp:
        eachIn(m, [&](int i) { r[i] = L::select(L::greaterEqual(a[i], L::zero()), b[i], c[i]); });
        break;
      default: {
        // bem: dst.rg = src0.rg + the stage's bump matrix times src1.rg.
        const V* mat = bump[st.stage];
        if (m & 1u) r[0] = L::add(L::add(a[0], L::mul(mat[0], b[0])), L::mul(mat[2], b[1]));
        if (m & 2u) r[1] = L::add(L::add(a[1], L::mul(mat[1], b[0])), L::mul(mat[3], b[1]));
        if (m & 4u) r[2] = a[2];
        if (m & 8u) r[3] = a[3];
        break;
      }
    }
  }

  // What the grouped steps' kernels read besides their record: the bases
  // of the operands, the register range and the texture lookup.
  struct GroupContext {
    const char* base[kPixelBaseCount];
    V low, high;
    const SamplerSetup* samplers;
    typename L::Color* sampled;
  };

  // The vector at a record's offset from base: offsets are for 32-byte vectors.
  __attribute__((always_inline)) static inline V* at(const char* base, uint16_t offset) {
    return reinterpret_cast<V*>(const_cast<char*>(base) + offset * sizeof(V) / 32);
  }

  template <int Count, typename F>
  __attribute__((always_inline)) static inline void eachComponent(F f) {
    if constexpr (Count > 0) eachComponent<Count - 1>(f);
    if constexpr (Count > 0) f(Count - 1);
  }

  // One component of micro kind Kind from its operands.
  template <int Kind>
  __attribute__((always_inline)) static inline V microValue(V a, const char* bb, uint16_t ob, const char* bc,
                                                            uint16_t oc, const GroupContext& c, float scale) {
    const auto b = [&] { return *at(bb, ob); };
    const auto cc = [&] { return *at(bc, oc); };
    const auto clamp = [&](V x) { return L::min(L::max(x, c.low), c.high); };
    const auto saturate = [&](V x) { return L::min(L::max(x, L::zero()), L::splat(1.0f)); };
    constexpr int kOperations = kMicroMovClamp - kMicroMovRaw;
    if constexpr (Kind >= kMicroNeg && Kind <= kMicroX2Neg) {
      return modified<kSrcModNeg + (Kind - kMicroNeg)>(a);
    } else if constexpr (Kind == kMicroMove) {
      return a;
    } else if constexpr (Kind >= kMicroMovRaw && Kind <= kMicroCmpSat) {
      constexpr int operation = (Kind - kMicroMovRaw) % kOperations;
      constexpr int finish = (Kind - kMicroMovRaw) / kOperations;
      V r;
      if constexpr (operation == 0) r = a;
      if constexpr (operation == 1) r = L::add(a, b());
      if constexpr (operation == 2) r = L::sub(a, b());
      if constexpr (operation == 3) r = L::mul(a, b());
      if constexpr (operation == 4) r = L::add(L::mul(a, b()), cc());
      if constexpr (operation == 5) r = L::add(L::mul(a, b()), L::mul(L::sub(L::splat(1.0f), a), cc()));
      if constexpr (operation == 6) r = L::select(L::greater(a, L::splat(0.5f)), b(), cc());
      if constexpr (operation == 7) r = L::select(L::greaterEqual(a, L::zero()), b(), cc());
      if constexpr (finish == 0) return r;
      if constexpr (finish == 1) return clamp(r);
      if constexpr (finish == 2) return saturate(r);
    } else if constexpr (Kind == kMicroScaleClamp) {
      return clamp(L::mul(a, L::splat(scale)));
    } else {
      return saturate(L::mul(a, L::splat(scale)));
    }
  }

  // A grouped record of micro kind Kernel / kPixelGroupWidest over
  // Kernel % kPixelGroupWidest + 1 components, each read, computed and
  // written before the next, as the single steps run.
  template <int Kernel>
  static void groupKernel(const PixelGroupStep& g, const GroupContext& c) {
    constexpr int kind = Kernel / kPixelGroupWidest;
    constexpr int count = Kernel % kPixelGroupWidest + 1;
    const char* const out = c.base[g.base[kGroupOut]];
    const char* const a = c.base[g.base[kGroupA]];
    const char* const b = c.base[g.base[kGroupB]];
    if constexpr (kind == kMicroDp3 || kind == kMicroDp4) {
      const auto term = [&](int i) { return L::mul(*at(a, g.offset[kGroupA][i]), *at(b, g.offset[kGroupB][i])); };
      V dot = L::add(L::add(term(0), term(1)), term(2));
      if constexpr (kind == kMicroDp4) dot = L::add(dot, term(3));
      *at(out, g.offset[kGroupOut][0]) = dot;
    } else if constexpr (kind == kMicroSample) {
      typename L::Color& sampled = *c.sampled;
      L::sample(c.samplers[g.stage], *at(a, g.offset[kGroupA][0]), *at(b, g.offset[kGroupB][0]), (g.mask & 8u) != 0,
                sampled);
      const V low = g.saturate ? L::zero() : c.low, high = g.saturate ? L::splat(1.0f) : c.high;
      V* const dst = at(out, g.offset[kGroupOut][0]);
      eachComponent<count>([&](int i) { dst[i] = L::min(L::max(sampled.c[i], low), high); });
    } else {
      const char* const third = c.base[g.base[kGroupC]];
      const float scale = g.scale;
      eachComponent<count>([&](int i) {
        *at(out, g.offset[kGroupOut][i]) = microValue<kind>(*at(a, g.offset[kGroupA][i]), b, g.offset[kGroupB][i],
                                                            third, g.offset[kGroupC][i], c, scale);
      });
    }
  }

  using GroupKernel = void (*)(const PixelGroupStep&, const GroupContext&);

  template <size_t... K>
  static constexpr std::array<GroupKernel, sizeof...(K)> groupKernels(std::index_sequence<K...>) {
    return {{&groupKernel<static_cast<int>(K)>...}};
  }

  static void runGroups(const PixelPlan& plan, const GroupContext& c) {
    static constexpr std::array<GroupKernel, kPixelGroupKernelCount> kernels =
        groupKernels(std::make_index_sequence<kPixelGroupKernelCount>());
    for (const PixelGroupStep& g : plan.groups) kernels[g.kernel](g, c);
  }

  // Registers reading zero and one in every lane of every component, at
  // either width.
  struct alignas(32) LiteralRegisters {
    float zero[32];
    float one[32];
  };
  static constexpr LiteralRegisters literalRegisters() {
    LiteralRegisters r{};
    for (float& x : r.one) x = 1.0f;
    return r;
  }
  static constexpr LiteralRegisters kLiterals = literalRegisters();

  template <class Q>
  static void run(const ShaderProgram& p, const PixelShaderDraw& d, Q& q) {
    const PixelPlan& plan = p.pixelPlan;
    const V* const zeroRegister = reinterpret_cast<const V*>(kLiterals.zero);
    const V* const oneRegister = reinterpret_cast<const V*>(kLiterals.one);
    // r0..r5, the hold and the scratch registers; a temporary is read before
    // it is written only where tempsCleared says so.
    V locals[kPixelPlanWritable][4];
    for (uint32_t cleared = plan.tempsCleared; cleared != 0; cleared &= cleared - 1) {
      for (V& c : locals[__builtin_ctz(cleared)]) c = L::zero();
    }
    const V(*constants)[4] = L::constants(d);
    const V low = L::low(d), high = L::high(d);
    q.killed = 0;
    q.depthWritten = false;
    // A step's result. texld's lookup writes its colour record in place:
    // copying a returned record here cost a stall on store forwarding.
    typename L::Color result;
    if (plan.compiled) {
      GroupContext c;
      c.base[kPixelBaseLocal] = reinterpret_cast<const char*>(locals);
      for (int t = 0; t < kPixelShaderTextureCount; ++t) {
        c.base[kPixelBaseTexture + t] = reinterpret_cast<const char*>(q.texture[t] ? q.texture[t] : zeroRegister);
      }
      for (int v = 0; v < 2; ++v) {
        c.base[kPixelBaseColor + v] = reinterpret_cast<const char*>(q.color[v] ? q.color[v] : zeroRegister);
      }
      c.base[kPixelBaseConst] = reinterpret_cast<const char*>(constants);
      c.base[kPixelBaseZero] = reinterpret_cast<const char*>(zeroRegister);
      c.base[kPixelBaseOne] = reinterpret_cast<const char*>(oneRegister);
      c.low = low;
      c.high = high;
      c.samplers = d.samplers;
      c.sampled = &result;
      runGroups(plan, c);
      for (int i = 0; i < 4; ++i) q.result.c[i] = locals[kPixelPlanTemp][i];
      return;
    }
    const V* regs[kPixelPlanRegisterCount];
    for (int r = 0; r < kPixelPlanWritable; ++r) regs[r] = locals[r];
    for (int r = 0; r < kPixelShaderTextureCount; ++r) {
      regs[kPixelPlanTexture + r] = q.texture[r] ? q.texture[r] : zeroRegister;
    }
    for (int r = 0; r < 2; ++r) regs[kPixelPlanColor + r] = q.color[r] ? q.color[r] : zeroRegister;
    for (int r = 0; r < kPixelShaderConstantCount; ++r) regs[kPixelPlanConst + r] = constants[r];
    regs[kPixelPlanZero] = zeroRegister;
    regs[kPixelPlanOne] = oneRegister;
    V* const r = result.c;
    for (const PixelPlanStep& st : plan.steps) {
      switch (st.op) {
        case kPixelTexLoad:
          coordinates(regs, st, r);
          L::sample(d.samplers[st.stage], r[0], r[1], (st.writeMask & 8u) != 0, result);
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
          eachIn(st.writeMask, [&](int i) { locals[st.dst][i] = locals[kPixelPlanHold][i]; });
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
