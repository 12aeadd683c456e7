// Bilinear reads of one 32-bit texture level for the screen-quad passes,
// colour only, in the eight-lane sampler's arithmetic and order: where a
// pair's footprints lie inside the level, wrapping and clamping both read the
// texels as they are, so the addressing is left out and each row's two texels
// are one read.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {

// A sampler whose pairs the sampler filters from one level, linearly, with
// wrapping or clamping: that level's size and texels. Unusable otherwise.
struct InsideLevel {
  bool usable = false;
  float width = 0.0f, height = 0.0f;
  int32_t lastX = 0, lastY = 0, pitch = 0;
  const uint8_t* bits = nullptr;
};

inline InsideLevel insideLevelOf(const SamplerSetup& s) {
  InsideLevel l;
  const auto plainAddress = [](uint32_t mode) { return mode == D3DTADDRESS_WRAP || mode == D3DTADDRESS_CLAMP; };
  // samplePair's way for such a sampler: no level of detail, the magnified
  // level in eight lanes.
  if (!s.texture || s.plainTrilinear || s.needsLod || !s.magnifyLinear ||
      ((s.pairLevels >> s.magnifyLevel) & 1u) == 0 || !plainAddress(s.addressU) || !plainAddress(s.addressV)) {
    return l;
  }
  const SamplerSetup::LaneLevel& g = s.laneLevels[s.magnifyLevel];
  l.usable = true;
  l.width = g.width;
  l.height = g.height;
  l.lastX = g.lastX;
  l.lastY = g.lastY;
  l.pitch = g.pitch;
  l.bits = s.texture->levels[s.magnifyLevel].bits;
  return l;
}

// The sampler's bound on texel coordinates before they become integers.
constexpr float kInsideCoordLimit = 16777216.0f;

// Texel coordinates as the sampler takes them: scaled, clamped, less half a texel.
KRO_AVX2 inline WideLanes insideCoords(WideLanes t, float size) {
  const WideLanes limit = _mm256_set1_ps(kInsideCoordLimit);
  const WideLanes scaled = _mm256_mul_ps(t, _mm256_set1_ps(size));
  return _mm256_sub_ps(_mm256_min_ps(_mm256_max_ps(scaled, _mm256_set1_ps(-kInsideCoordLimit)), limit),
                       _mm256_set1_ps(0.5f));
}

// The texel at byte offset at and its right neighbour over the lanes.
KRO_AVX2 inline void insideRow(const uint8_t* bits, WideInts at, WideInts& left, WideInts& right) {
  alignas(32) uint32_t offsets[8];
  _mm256_store_si256(reinterpret_cast<WideInts*>(offsets), at);
  __m128i lefts[2], rights[2];
  for (int h = 0; h < 2; ++h) {
    const uint32_t* const o = offsets + 4 * h;
    const auto pairAt = [bits](uint32_t offset) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + offset));
    };
    const __m128 p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(pairAt(o[0]), pairAt(o[1])));
    const __m128 p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(pairAt(o[2]), pairAt(o[3])));
    lefts[h] = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    rights[h] = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  left = _mm256_set_m128i(lefts[1], lefts[0]);
  right = _mm256_set_m128i(rights[1], rights[0]);
}

// The byte at `shift` of each texel as 0..1.
KRO_AVX2 inline WideLanes insideUnit(WideInts t, int shift) {
  return byteToUnit(_mm256_and_si256(_mm256_srli_epi32(t, shift), _mm256_set1_epi32(0xFF)));
}

// One channel (its byte at `shift`) of the four corners, filtered.
KRO_AVX2 inline WideLanes insideChannel(const WideInts c[4], int shift, WideLanes au, WideLanes av) {
  const WideLanes v00 = insideUnit(c[0], shift), v10 = insideUnit(c[1], shift);
  const WideLanes v01 = insideUnit(c[2], shift), v11 = insideUnit(c[3], shift);
  const WideLanes top = _mm256_add_ps(v00, _mm256_mul_ps(_mm256_sub_ps(v10, v00), au));
  const WideLanes bottom = _mm256_add_ps(v01, _mm256_mul_ps(_mm256_sub_ps(v11, v01), au));
  return _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), av));
}

// The filtered colour at (u, v) into out's red, green and blue, as samplePair
// gives them; false, with out untouched, when a lane's footprint reaches
// outside the level (past its last row or column, or before the first).
KRO_AVX2 inline bool filterInside(const InsideLevel& l, WideLanes u, WideLanes v, PairColor& out) {
  const WideLanes cu = insideCoords(u, l.width), cv = insideCoords(v, l.height);
  const WideLanes fu = _mm256_floor_ps(cu), fv = _mm256_floor_ps(cv);
  const WideInts x = _mm256_cvttps_epi32(fu), y = _mm256_cvttps_epi32(fv);
  const WideInts minusOne = _mm256_set1_epi32(-1);
  const WideInts inside = _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpgt_epi32(x, minusOne), _mm256_cmpgt_epi32(_mm256_set1_epi32(l.lastX), x)),
      _mm256_and_si256(_mm256_cmpgt_epi32(y, minusOne), _mm256_cmpgt_epi32(_mm256_set1_epi32(l.lastY), y)));
  if (_mm256_movemask_epi8(inside) != -1) return false;
  const WideLanes au = _mm256_sub_ps(cu, fu), av = _mm256_sub_ps(cv, fv);
  const WideInts pitch = _mm256_set1_epi32(l.pitch);
  const WideInts row0 = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), _mm256_slli_epi32(x, 2));
  WideInts c[4];  // corners (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
  insideRow(l.bits, row0, c[0], c[1]);
  insideRow(l.bits, _mm256_add_epi32(row0, pitch), c[2], c[3]);
  out.c[0] = insideChannel(c, 16, au, av);
  out.c[1] = insideChannel(c, 8, au, av);
  out.c[2] = insideChannel(c, 0, au, av);
  return true;
}

}  // namespace kro
