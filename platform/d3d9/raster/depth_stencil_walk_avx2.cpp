// The depth-stencil walk eight lanes wide (AVX2): one block row of eight
// pixels per step. Used where the processor has AVX2; each lane does the
// four-lane walk's arithmetic in the same order, so the words are the same.
// Only intrinsics, this file's own functions and the shared helpers that are
// marked AVX2 in every file are compiled for AVX2 here: an inline function
// shared with other files must not get an AVX2 copy the linker could hand to
// them.
#include <immintrin.h>

#include <cstdint>

#include "platform/d3d9/raster/depth_stencil_lanes.h"
#include "platform/d3d9/raster/depth_stencil_walk.h"

// g++ and clang name the same thing differently: every function below is
// compiled for AVX2 and FMA, the targets of the shared eight-lane helpers it
// inlines (no operation of its own fuses: contraction is off).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace kro {

using Lanes8 = WideLanes;
using Ints8 = WideInts;

void walkBlocksEight(const DrawContext& ctx, const SetupTriangle& t, const WalkBlock* blocks, int count) {
  const DepthStencil8 d = makeDepthStencil8(ctx.merger, t.counterClockwise);
  const Lanes8 x0 = _mm256_set1_ps(t.x0), l1dx = _mm256_set1_ps(t.l1dx), l2dx = _mm256_set1_ps(t.l2dx);
  const Lanes8 z0 = _mm256_set1_ps(t.z0), dz1 = _mm256_set1_ps(t.dz1), dz2 = _mm256_set1_ps(t.dz2);
  const float y0 = t.y0, l1dy = t.l1dy, l2dy = t.l2dy;
  Ints8 rowStep[3];
  for (int e = 0; e < 3; ++e) rowStep[e] = _mm256_set1_epi64x(t.edgeB[e]);
  const Ints8 laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const Ints8 laneBit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const size_t pitch = ctx.depth.pitch;
  uint8_t* const bits = ctx.depth.bits;
  for (int i = 0; i < count; ++i) {
    const WalkBlock& b = blocks[i];
    const uint32_t span = (0xFFu << (b.cx1 - b.bx)) & (0xFFu >> (kWalkBlockSize - 1 - (b.cx2 - b.bx)));
    // The x parts of the barycentric weights stay the same down the rows.
    const Lanes8 dx = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(b.bx), laneIndex)), x0);
    const Lanes8 l1x = _mm256_mul_ps(l1dx, dx), l2x = _mm256_mul_ps(l2dx, dx);
    // Edge values of the row's pixels in 64 bits, lanes 0-3 and 4-7.
    Ints8 edges[3][2];
    for (int e = 0; e < 3; ++e) {
      const int64_t v = t.edgeA[e] * b.bx + t.edgeB[e] * b.cy1 + t.edgeC[e], a = t.edgeA[e];
      edges[e][0] = _mm256_set_epi64x(v + 3 * a, v + 2 * a, v + a, v);
      edges[e][1] = _mm256_set_epi64x(v + 7 * a, v + 6 * a, v + 5 * a, v + 4 * a);
    }
    uint8_t* row = bits + static_cast<size_t>(b.cy1) * pitch + static_cast<size_t>(b.bx) * 4;
    for (int y = b.cy1; y <= b.cy2; ++y, row += pitch) {
      uint32_t mask = span;
      if (!b.covered) {
        // Inside every edge: the or of the three values has its sign bit clear.
        const Ints8 low = _mm256_or_si256(_mm256_or_si256(edges[0][0], edges[1][0]), edges[2][0]);
        const Ints8 high = _mm256_or_si256(_mm256_or_si256(edges[0][1], edges[1][1]), edges[2][1]);
        const uint32_t outside = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(low))) |
                                 static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(high))) << 4;
        mask &= ~outside;
        for (int e = 0; e < 3; ++e) {
          edges[e][0] = _mm256_add_epi64(edges[e][0], rowStep[e]);
          edges[e][1] = _mm256_add_epi64(edges[e][1], rowStep[e]);
        }
        if (mask == 0) continue;
      }
      const float dy = static_cast<float>(y) - y0;
      const Lanes8 l1 = _mm256_add_ps(l1x, _mm256_set1_ps(l1dy * dy));
      const Lanes8 l2 = _mm256_add_ps(l2x, _mm256_set1_ps(l2dy * dy));
      const Lanes8 z = _mm256_add_ps(_mm256_add_ps(z0, _mm256_mul_ps(l1, dz1)), _mm256_mul_ps(l2, dz2));
      // Lanes outside the mask are neither read (they load 0) nor written.
      const Ints8 lanes = _mm256_cmpeq_epi32(_mm256_and_si256(splatInts8(mask), laneBit), laneBit);
      const bool whole = mask == 0xFFu;
      int* const at = reinterpret_cast<int*>(row);
      const Ints8 old = whole ? _mm256_loadu_si256(reinterpret_cast<const Ints8*>(row)) : _mm256_maskload_epi32(at, lanes);
      Ints8 pass = _mm256_setzero_si256();  // the walk only needs the words
      const Ints8 next = depthStencil24Eight(d, old, z, pass);
      if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(next, old))) == 0xFFFFFFFFu) continue;
      if (whole) {
        _mm256_storeu_si256(reinterpret_cast<Ints8*>(row), next);
      } else {
        _mm256_maskstore_epi32(at, lanes, next);
      }
    }
  }
}

}  // namespace kro

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
