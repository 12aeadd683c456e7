// The weights of a triangle's vertices 1 and 2 at the eight lanes of a quad
// pair, as every pair shader computes them: one place for the arithmetic
// that the shaders' bits depend on.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {

// The barycentric weights at the quad (qxA, qyA) (lanes 0-3) and the quad
// (qxB, qyB) (lanes 4-7).
KRO_AVX2 inline void pairBarycentrics(const SetupTriangle& t, int qxA, int qyA, int qxB, int qyB, WideLanes& l1,
                                      WideLanes& l2) {
  const WideInts laneX = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1), laneY = _mm256_setr_epi32(0, 0, 1, 1, 0, 0, 1, 1);
  const WideInts quadX = _mm256_set_m128i(_mm_set1_epi32(qxB), _mm_set1_epi32(qxA));
  const WideInts quadY = _mm256_set_m128i(_mm_set1_epi32(qyB), _mm_set1_epi32(qyA));
  const WideLanes px = _mm256_cvtepi32_ps(_mm256_add_epi32(quadX, laneX));
  const WideLanes py = _mm256_cvtepi32_ps(_mm256_add_epi32(quadY, laneY));
  const WideLanes dx = _mm256_sub_ps(px, wideSplat(t.x0)), dy = _mm256_sub_ps(py, wideSplat(t.y0));
  l1 = _mm256_add_ps(_mm256_mul_ps(wideSplat(t.l1dx), dx), _mm256_mul_ps(wideSplat(t.l1dy), dy));
  l2 = _mm256_add_ps(_mm256_mul_ps(wideSplat(t.l2dx), dx), _mm256_mul_ps(wideSplat(t.l2dy), dy));
}

// With one quad of the pair left, its weights fill both halves: the copy's
// lanes are written nowhere, but it picks the same texture levels as the quad
// and reads the same texels, where the empty quad's weights, outside the
// triangle, could reach any level or none.
KRO_AVX2 inline void fillEmptyQuad(uint32_t maskA, uint32_t maskB, WideLanes& w1, WideLanes& w2) {
  if (maskA != 0 && maskB != 0) return;
  w1 = maskA ? _mm256_permute2f128_ps(w1, w1, 0x00) : _mm256_permute2f128_ps(w1, w1, 0x11);
  w2 = maskA ? _mm256_permute2f128_ps(w2, w2, 0x00) : _mm256_permute2f128_ps(w2, w2, 0x11);
}

// Perspective-correct weights from the barycentric ones: 1/w interpolated
// linearly (invW10, invW20: the differences of vertices 1 and 2 to vertex 0)
// and divided by; lanes where it is not a positive finite number keep l1, l2.
KRO_AVX2 inline void perspectiveWeights(const SetupTriangle& t, float invW10, float invW20, WideLanes l1, WideLanes l2,
                                        WideLanes& p1, WideLanes& p2) {
  const WideLanes along1 = _mm256_mul_ps(l1, wideSplat(invW10));
  const WideLanes along2 = _mm256_mul_ps(l2, wideSplat(invW20));
  const WideLanes iw = _mm256_add_ps(_mm256_add_ps(wideSplat(t.invW[0]), along1), along2);
  const WideLanes valid = _mm256_and_ps(_mm256_cmp_ps(iw, _mm256_setzero_ps(), _CMP_GT_OQ),
                                        _mm256_cmp_ps(iw, wideSplat(INFINITY), _CMP_LT_OQ));
  p1 = _mm256_blendv_ps(l1, _mm256_div_ps(_mm256_mul_ps(l1, wideSplat(t.invW[1])), iw), valid);
  p2 = _mm256_blendv_ps(l2, _mm256_div_ps(_mm256_mul_ps(l2, wideSplat(t.invW[2])), iw), valid);
}

}  // namespace kro
