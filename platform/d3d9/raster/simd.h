// Four-lane float and integer vectors for the pixel stage: one lane per pixel
// of a 2 x 2 quad, lanes (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1).
// Each lane does exactly the arithmetic a scalar path would, in the same
// order, so results do not depend on how many pixels are shaded together.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace kro {

using Lanes = __m128;    // + - * / work lane by lane
using LaneInts = __m128i;

inline Lanes splat(float v) { return _mm_set1_ps(v); }
inline Lanes lanes(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
inline float lane(Lanes v, int i) {
  float out[4];
  _mm_storeu_ps(out, v);
  return out[i];
}

// Clamped to 0..1; NaN gives 0 (the first operand of max wins only when it is a number).
inline Lanes saturate(Lanes x) { return _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), splat(1.0f)); }

// mask ? a : b, mask lanes all ones or all zeros.
inline Lanes select(Lanes mask, Lanes a, Lanes b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
inline LaneInts selectInts(LaneInts mask, LaneInts a, LaneInts b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// floor for values within the int range.
inline LaneInts floorToInts(Lanes t) {
  const LaneInts i = _mm_cvttps_epi32(t);
  // t < i happens for negative non-integers: subtract one there (the mask is -1).
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(t, _mm_cvtepi32_ps(i))));
}

inline LaneInts minInts(LaneInts a, LaneInts b) { return selectInts(_mm_cmplt_epi32(a, b), a, b); }
inline LaneInts maxInts(LaneInts a, LaneInts b) { return selectInts(_mm_cmpgt_epi32(a, b), a, b); }

// Lane bits (bit i for lane i) of a comparison mask.
inline uint32_t laneBits(Lanes mask) { return static_cast<uint32_t>(_mm_movemask_ps(mask)); }

// Four colours, channel by channel: c[0] red .. c[3] alpha, each over the lanes.
struct QuadColor {
  Lanes c[4];
};

// Channels of four A8R8G8B8 or X8R8G8B8 pixels as floats 0..1 (i / 255, as
// the scalar decoders give); without alpha the alpha channel reads 1.
inline void unpackArgbLanes(LaneInts c, bool alpha, QuadColor& out) {
  const LaneInts byte = _mm_set1_epi32(0xFF);
  const Lanes scale = splat(255.0f);
  out.c[0] = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 16), byte)) / scale;
  out.c[1] = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 8), byte)) / scale;
  out.c[2] = _mm_cvtepi32_ps(_mm_and_si128(c, byte)) / scale;
  out.c[3] = alpha ? _mm_cvtepi32_ps(_mm_srli_epi32(c, 24)) / scale : splat(1.0f);
}

// Four colours clamped to 0..1 and rounded to A8R8G8B8 (alpha 255 without alpha).
inline LaneInts packArgbLanes(const QuadColor& c, bool alpha) {
  const Lanes scale = splat(255.0f), half = splat(0.5f);
  LaneInts q[4];
  for (int i = 0; i < 4; ++i) q[i] = _mm_cvttps_epi32(saturate(c.c[i]) * scale + half);
  const LaneInts a = alpha ? _mm_slli_epi32(q[3], 24) : _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(q[0], 16)), _mm_or_si128(_mm_slli_epi32(q[1], 8), q[2]));
}

}  // namespace kro
