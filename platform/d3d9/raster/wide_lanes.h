// Eight-lane float and integer vectors (AVX2) for the pixel stage: two 2 x 2
// quads side by side, lanes 0-3 the quad at (qx, qy) and lanes 4-7 the one at
// (qx + 2, qy), each half in simd.h's lane order. Every lane does the
// arithmetic of the four-lane path in the same order (a fused operation only
// in byteToUnit, whose results are the quotients exactly), so a pixel's
// colour does not depend on which path shaded it. Functions using these carry
// the avx2 and fma targets and run only when wideLanesEnabled().
#pragma once

#include <immintrin.h>

#include "platform/d3d9/raster/simd.h"

#define KRO_AVX2 __attribute__((target("avx2,fma")))

namespace kro {

using WideLanes = __m256;
using WideInts = __m256i;

// Two quads' colours, channel by channel: c[0] red .. c[3] alpha. The
// alignment is spelt out: a translation unit compiled without AVX lays the
// eight-lane type out at 16 bytes, while eight-lane code reads it at 32.
struct alignas(32) PairColor {
  WideLanes c[4];
};

// The processor has AVX2 and FMA and rasterSetLaneLimit allows eight lanes.
bool wideLanesEnabled();

KRO_AVX2 inline WideLanes wideSplat(float v) { return _mm256_set1_ps(v); }
KRO_AVX2 inline WideLanes wideJoin(Lanes low, Lanes high) { return _mm256_set_m128(high, low); }
KRO_AVX2 inline Lanes lowHalf(WideLanes v) { return _mm256_castps256_ps128(v); }
KRO_AVX2 inline Lanes highHalf(WideLanes v) { return _mm256_extractf128_ps(v, 1); }

// The sign bits of eight integer lanes: bit i for lane i.
KRO_AVX2 inline uint32_t wideIntBits(WideInts v) {
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(v)));
}

// saturate() over eight lanes: NaN gives 0.
KRO_AVX2 inline WideLanes wideSaturate(WideLanes x) {
  return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

// Bytes 0..255 as floats i / 255, as the four-lane decoders give, without
// the division: 1/255 is split into its float c and the float of what c
// leaves over, and i * c plus i * (1/255 - c), rounded once by the fused
// operation, lies within 2^-47 of i / 255, while every quotient i / 255 but
// the exact 0 and 1 lies at least 2^-40 from a halfway point between floats.
// So it rounds to the quotient for each of the 256 values.
KRO_AVX2 inline WideLanes byteToUnit(WideInts bytes) {
  const WideLanes f = _mm256_cvtepi32_ps(bytes);
  constexpr float kInverse = 1.0f / 255.0f;
  constexpr float kInverseRest = static_cast<float>(1.0 / 255.0 - static_cast<double>(kInverse));
  return _mm256_fmadd_ps(f, _mm256_set1_ps(kInverse), _mm256_mul_ps(f, _mm256_set1_ps(kInverseRest)));
}

KRO_AVX2 inline void splitPair(const PairColor& p, QuadColor& low, QuadColor& high) {
  for (int c = 0; c < 4; ++c) {
    low.c[c] = lowHalf(p.c[c]);
    high.c[c] = highHalf(p.c[c]);
  }
}

KRO_AVX2 inline void joinPair(const QuadColor& low, const QuadColor& high, PairColor& p) {
  for (int c = 0; c < 4; ++c) p.c[c] = wideJoin(low.c[c], high.c[c]);
}

// unpackArgbLanes over eight lanes.
KRO_AVX2 inline void unpackArgbWide(WideInts c, bool alpha, PairColor& out) {
  const WideInts byte = _mm256_set1_epi32(0xFF);
  out.c[0] = byteToUnit(_mm256_and_si256(_mm256_srli_epi32(c, 16), byte));
  out.c[1] = byteToUnit(_mm256_and_si256(_mm256_srli_epi32(c, 8), byte));
  out.c[2] = byteToUnit(_mm256_and_si256(c, byte));
  out.c[3] = alpha ? byteToUnit(_mm256_srli_epi32(c, 24)) : _mm256_set1_ps(1.0f);
}

// A channel clamped to 0..1 and rounded to 0..255, as packArgbLanes does.
KRO_AVX2 inline WideInts unitToByteWide(WideLanes x) {
  return _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(wideSaturate(x), _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// packArgbLanes over eight lanes: the same rounding, then the channels, each
// 0..255, narrowed and interleaved by byte packs and one shuffle in place of
// shifts and ors.
KRO_AVX2 __attribute__((always_inline)) inline WideInts packArgbWide(const PairColor& c, bool alpha) {
  const WideInts a = alpha ? unitToByteWide(c.c[3]) : _mm256_set1_epi32(0xFF);
  // Per half: blue and green as 16-bit words, red and alpha likewise, then
  // bytes b0-b3 g0-g3 r0-r3 a0-a3, shuffled to each pixel's b g r a.
  const WideInts bytes = _mm256_packus_epi16(_mm256_packs_epi32(unitToByteWide(c.c[2]), unitToByteWide(c.c[1])),
                                             _mm256_packs_epi32(unitToByteWide(c.c[0]), a));
  const WideInts order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                          0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm256_shuffle_epi8(bytes, order);
}

}  // namespace kro
