// Depth and stencil work over four or eight lanes of 32-bit depth-stencil
// words holding 24 bits of depth above 8 bits of stencil (or 8 unused bits):
// shared by the output merger's quads and pairs and the depth-stencil walk, so
// all give the same words. The eight-lane forms do each lane's work in the
// four-lane order and run only where wideLanesEnabled().
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/simd.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {

// quantizeDepth of a 24-bit depth over the lanes, in double precision two lanes at a time.
inline LaneInts quantizeDepth24Lanes(Lanes z) {
  const __m128d maxDepth = _mm_set1_pd(16777215.0), half = _mm_set1_pd(0.5);
  const LaneInts low = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(z), maxDepth), half));
  const LaneInts high = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(z, z)), maxDepth), half));
  const LaneInts q = selectInts(_mm_castps_si128(_mm_cmpge_ps(z, splat(1.0f))), _mm_set1_epi32(0xFFFFFF),
                                _mm_unpacklo_epi64(low, high));
  return _mm_and_si128(q, _mm_castps_si128(_mm_cmpgt_ps(z, _mm_setzero_ps())));  // NaN and z <= 0 give 0
}

// The comparison func over the lanes (a func b), for values below 2^31.
inline LaneInts compareLanes(uint32_t func, LaneInts a, LaneInts b) {
  const LaneInts all = _mm_set1_epi32(-1);
  switch (func) {
    case D3DCMP_NEVER: return _mm_setzero_si128();
    case D3DCMP_LESS: return _mm_cmplt_epi32(a, b);
    case D3DCMP_EQUAL: return _mm_cmpeq_epi32(a, b);
    case D3DCMP_LESSEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(a, b), all);
    case D3DCMP_GREATER: return _mm_cmpgt_epi32(a, b);
    case D3DCMP_NOTEQUAL: return _mm_xor_si128(_mm_cmpeq_epi32(a, b), all);
    case D3DCMP_GREATEREQUAL: return _mm_xor_si128(_mm_cmplt_epi32(a, b), all);
    default: return all;
  }
}

// The 32-bit integer vectors of four and of eight lanes.
template <int Lanes>
struct IntVector;
template <>
struct IntVector<4> {
  using Type = LaneInts;
};
template <>
struct IntVector<8> {
  using Type = WideInts;
};

// The depth and stencil states of one side of a draw as vectors of four or
// eight lanes. Built once per triangle, they stay in registers over its
// pixels: a loop that reads them from the merger would load them again after
// every store to the surface. The stencil vectors are set and read only with
// the stencil on.
template <int Lanes>
struct DepthStencilLanes {
  using Ints = typename IntVector<Lanes>::Type;
  bool depthTest, depthWrite, stencil;
  uint32_t depthFunc;
  Ints ref, mask, writeMask, passLess, passEqual, passGreater;
  Ints opAnd[3], opXor[3], opAdd[3], opDown[3], opUp[3];
};

// The states of the side counterClockwise names, each word set across the
// lanes by splat(word, vector). Inlined into its callers, so that an
// eight-lane splat runs where eight-lane instructions are allowed.
template <int Lanes, typename Splat>
__attribute__((always_inline)) inline DepthStencilLanes<Lanes> makeDepthStencilLanes(const MergerSetup& m,
                                                                                       bool counterClockwise,
                                                                                       Splat splat) {
  DepthStencilLanes<Lanes> d;
  d.depthTest = m.depthTest;
  d.depthWrite = m.depthWrite;
  d.stencil = m.stencil;
  d.depthFunc = m.depthFunc;
  if (!m.stencil) return d;
  const StencilSide& s = m.stencilSides[counterClockwise ? 1 : 0];
  splat(s.ref, d.ref);
  splat(m.stencilMask, d.mask);
  splat(m.stencilWriteMask, d.writeMask);
  splat(s.passLess, d.passLess);
  splat(s.passEqual, d.passEqual);
  splat(s.passGreater, d.passGreater);
  for (int outcome = 0; outcome < 3; ++outcome) {
    splat(s.opAnd[outcome], d.opAnd[outcome]);
    splat(s.opXor[outcome], d.opXor[outcome]);
    splat(s.opAdd[outcome], d.opAdd[outcome]);
    splat(s.opDown[outcome], d.opDown[outcome]);
    splat(s.opUp[outcome], d.opUp[outcome]);
  }
  return d;
}

using DepthStencil24 = DepthStencilLanes<4>;

inline LaneInts splatInts(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }

struct SplatFour {
  void operator()(uint32_t v, LaneInts& out) const { out = splatInts(v); }
};

inline DepthStencil24 makeDepthStencil24(const MergerSetup& m, bool counterClockwise) {
  return makeDepthStencilLanes<4>(m, counterClockwise, SplatFour());
}

// One stencil operation on the low bytes of v (the other bytes come out as
// junk the write mask drops).
inline LaneInts stencilOpBytes(const DepthStencil24& d, int outcome, LaneInts v) {
  const LaneInts r = _mm_add_epi8(_mm_xor_si128(_mm_and_si128(v, d.opAnd[outcome]), d.opXor[outcome]), d.opAdd[outcome]);
  return _mm_adds_epu8(_mm_subs_epu8(r, d.opDown[outcome]), d.opUp[outcome]);
}

// The stencil test of the lanes' old words (stencilPass, all ones where it
// passes) and the words with the operation its outcome and depthPass choose
// applied to the stencil bits the write mask allows.
inline LaneInts stencilLanes(const DepthStencil24& d, LaneInts old, LaneInts depthPass, LaneInts& stencilPass) {
  const LaneInts value = _mm_and_si128(old, d.mask);
  stencilPass = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmplt_epi32(d.ref, value), d.passLess),
                                          _mm_and_si128(_mm_cmpeq_epi32(d.ref, value), d.passEqual)),
                             _mm_and_si128(_mm_cmpgt_epi32(d.ref, value), d.passGreater));
  const LaneInts result = selectInts(stencilPass, selectInts(depthPass, stencilOpBytes(d, 2, old), stencilOpBytes(d, 1, old)),
                                     stencilOpBytes(d, 0, old));
  return _mm_or_si128(_mm_andnot_si128(d.writeMask, old), _mm_and_si128(result, d.writeMask));
}

// The words after the depth and stencil tests of the lanes at depths z over
// their old words, and in pass the lanes (all ones) that pass both.
inline LaneInts depthStencil24Lanes(const DepthStencil24& d, LaneInts old, Lanes z, LaneInts& pass) {
  const LaneInts q = quantizeDepth24Lanes(z);
  const LaneInts depthPass = d.depthTest ? compareLanes(d.depthFunc, q, _mm_srli_epi32(old, 8)) : _mm_set1_epi32(-1);
  pass = depthPass;
  LaneInts next = old;
  if (d.stencil) {
    LaneInts stencilPass;
    next = stencilLanes(d, old, depthPass, stencilPass);
    pass = _mm_and_si128(pass, stencilPass);
  }
  if (d.depthWrite) {
    next = selectInts(pass, _mm_or_si128(_mm_slli_epi32(q, 8), _mm_and_si128(next, _mm_set1_epi32(0xFF))), next);
  }
  return next;
}

using DepthStencil8 = DepthStencilLanes<8>;

KRO_AVX2 inline WideInts splatInts8(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

struct SplatEight {
  KRO_AVX2 void operator()(uint32_t v, WideInts& out) const { out = splatInts8(v); }
};

KRO_AVX2 inline WideInts selectInts8(WideInts mask, WideInts a, WideInts b) {
  return _mm256_or_si256(_mm256_and_si256(mask, a), _mm256_andnot_si256(mask, b));
}

KRO_AVX2 inline DepthStencil8 makeDepthStencil8(const MergerSetup& m, bool counterClockwise) {
  return makeDepthStencilLanes<8>(m, counterClockwise, SplatEight());
}

// quantizeDepth24Lanes over eight lanes.
KRO_AVX2 inline WideInts quantizeDepth24Eight(WideLanes z) {
  const __m256d maxDepth = _mm256_set1_pd(16777215.0), half = _mm256_set1_pd(0.5);
  const LaneInts low =
      _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(z)), maxDepth), half));
  const LaneInts high =
      _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(z, 1)), maxDepth), half));
  const WideInts q = selectInts8(_mm256_castps_si256(_mm256_cmp_ps(z, _mm256_set1_ps(1.0f), _CMP_GE_OQ)),
                                 splatInts8(0xFFFFFF), _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
  return _mm256_and_si256(q, _mm256_castps_si256(_mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

// compareLanes over eight lanes.
KRO_AVX2 inline WideInts compareEight(uint32_t func, WideInts a, WideInts b) {
  const WideInts all = _mm256_set1_epi32(-1);
  switch (func) {
    case D3DCMP_NEVER: return _mm256_setzero_si256();
    case D3DCMP_LESS: return _mm256_cmpgt_epi32(b, a);
    case D3DCMP_EQUAL: return _mm256_cmpeq_epi32(a, b);
    case D3DCMP_LESSEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, b), all);
    case D3DCMP_GREATER: return _mm256_cmpgt_epi32(a, b);
    case D3DCMP_NOTEQUAL: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, b), all);
    case D3DCMP_GREATEREQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), all);
    default: return all;
  }
}

// stencilOpBytes over eight lanes.
KRO_AVX2 inline WideInts stencilOpEight(const DepthStencil8& d, int outcome, WideInts v) {
  const WideInts r = _mm256_add_epi8(_mm256_xor_si256(_mm256_and_si256(v, d.opAnd[outcome]), d.opXor[outcome]),
                                     d.opAdd[outcome]);
  return _mm256_adds_epu8(_mm256_subs_epu8(r, d.opDown[outcome]), d.opUp[outcome]);
}

// depthStencil24Lanes over eight lanes.
// Inlined into its callers, where the draw's tests are known in registers.
KRO_AVX2 __attribute__((always_inline)) inline WideInts depthStencil24Eight(const DepthStencil8& d, WideInts old, WideLanes z, WideInts& pass) {
  const WideInts q = quantizeDepth24Eight(z);
  const WideInts depthPass =
      d.depthTest ? compareEight(d.depthFunc, q, _mm256_srli_epi32(old, 8)) : _mm256_set1_epi32(-1);
  pass = depthPass;
  WideInts next = old;
  if (d.stencil) {
    const WideInts value = _mm256_and_si256(old, d.mask);
    const WideInts stencilPass =
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi32(value, d.ref), d.passLess),
                                        _mm256_and_si256(_mm256_cmpeq_epi32(d.ref, value), d.passEqual)),
                        _mm256_and_si256(_mm256_cmpgt_epi32(d.ref, value), d.passGreater));
    const WideInts result =
        selectInts8(stencilPass, selectInts8(depthPass, stencilOpEight(d, 2, old), stencilOpEight(d, 1, old)),
                    stencilOpEight(d, 0, old));
    next = _mm256_or_si256(_mm256_andnot_si256(d.writeMask, old), _mm256_and_si256(result, d.writeMask));
    pass = _mm256_and_si256(pass, stencilPass);
  }
  if (d.depthWrite) {
    next = selectInts8(pass, _mm256_or_si256(_mm256_slli_epi32(q, 8), _mm256_and_si256(next, splatInts8(0xFF))), next);
  }
  return next;
}

}  // namespace kro
