// Depth and stencil work over four lanes of 32-bit depth-stencil words holding
// 24 bits of depth above 8 bits of stencil (or 8 unused bits): shared by the
// output merger's quads and the depth-stencil walk, so both give the same words.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/simd.h"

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

// The depth and stencil states of one side of a draw as vectors. Built once
// per triangle, they stay in registers over its pixels: a loop that reads them
// from the merger would load them again after every store to the surface.
struct DepthStencil24 {
  bool depthTest, depthWrite, stencil;
  uint32_t depthFunc;
  LaneInts ref, mask, writeMask, passLess, passEqual, passGreater;
  LaneInts opAnd[3], opXor[3], opAdd[3], opDown[3], opUp[3];
};

inline LaneInts splatInts(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }

inline DepthStencil24 makeDepthStencil24(const MergerSetup& m, bool counterClockwise) {
  DepthStencil24 d;
  d.depthTest = m.depthTest;
  d.depthWrite = m.depthWrite;
  d.stencil = m.stencil;
  d.depthFunc = m.depthFunc;
  if (!m.stencil) return d;
  const StencilSide& s = m.stencilSides[counterClockwise ? 1 : 0];
  d.ref = splatInts(s.ref);
  d.mask = splatInts(m.stencilMask);
  d.writeMask = splatInts(m.stencilWriteMask);
  d.passLess = splatInts(s.passLess);
  d.passEqual = splatInts(s.passEqual);
  d.passGreater = splatInts(s.passGreater);
  for (int outcome = 0; outcome < 3; ++outcome) {
    d.opAnd[outcome] = splatInts(s.opAnd[outcome]);
    d.opXor[outcome] = splatInts(s.opXor[outcome]);
    d.opAdd[outcome] = splatInts(s.opAdd[outcome]);
    d.opDown[outcome] = splatInts(s.opDown[outcome]);
    d.opUp[outcome] = splatInts(s.opUp[outcome]);
  }
  return d;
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

}  // namespace kro
