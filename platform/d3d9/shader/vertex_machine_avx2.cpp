// The vs.1.1 block machine eight lanes wide (AVX2), run where
// vertexShaderLaneWidth() is 8. Only this file's lane type and the machine
// instantiated with it are compiled for AVX2; the scalar pieces it calls live
// in vertex_machine.cpp, compiled for the baseline processor.
#include <immintrin.h>

#include <cstdint>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"
#include "platform/d3d9/shader/vertex_machine.h"
#include "platform/d3d9/shader/vertex_plan.h"

// g++ and clang name the same thing differently: every function below is
// compiled for AVX2. FMA stays off: the machine's results are the unfused
// products and sums. The headers above come first, so that none of their
// inline functions gets an AVX2 copy here.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "platform/d3d9/shader/vertex_machine_lanes.h"

namespace kro {
namespace {

struct Lanes8 {
  using V = __m256;
  static constexpr int kCount = 8;
  static V zero() { return _mm256_setzero_ps(); }
  static V splat(float x) { return _mm256_set1_ps(x); }
  static V load(const float* p) { return _mm256_load_ps(p); }
  static void store(float* p, V v) { _mm256_store_ps(p, v); }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V min(V a, V b) { return _mm256_min_ps(a, b); }
  static V max(V a, V b) { return _mm256_max_ps(a, b); }
  // The ordered compares of cmpltps and cmpgeps: false on a NaN.
  static V less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  static V greaterEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  static V bitAnd(V a, V b) { return _mm256_and_ps(a, b); }
  static V bitXor(V a, V b) { return _mm256_xor_ps(a, b); }
  static V negate(V a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }

  // The register `offset` floats into io[0..active) as four component
  // vectors; lanes past active read zero. Vertices l and l + 4 share a row
  // of the 4 x 4 transpose, one in each 128-bit half.
  static void gather(const VertexShaderRegisters* io, int active, int offset, V out[4]) {
    V r[4];
    if (active == kCount) {
#pragma GCC unroll 4
      for (int l = 0; l < 4; ++l) r[l] = _mm256_set_m128(vertex(io, l + 4, offset), vertex(io, l, offset));
    } else {
      for (int l = 0; l < 4; ++l) {
        const __m128 low = l < active ? vertex(io, l, offset) : _mm_setzero_ps();
        const __m128 high = l + 4 < active ? vertex(io, l + 4, offset) : _mm_setzero_ps();
        r[l] = _mm256_set_m128(high, low);
      }
    }
    transpose(r);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) out[c] = r[c];
  }

  static void scatter(const V in[4], VertexShaderRegisters* io, int active, int offset) {
    V r[4] = {in[0], in[1], in[2], in[3]};
    transpose(r);
    if (active == kCount) {
#pragma GCC unroll 4
      for (int l = 0; l < 4; ++l) {
        _mm_storeu_ps(reinterpret_cast<float*>(&io[l]) + offset, _mm256_castps256_ps128(r[l]));
        _mm_storeu_ps(reinterpret_cast<float*>(&io[l + 4]) + offset, _mm256_extractf128_ps(r[l], 1));
      }
      return;
    }
    for (int l = 0; l < 4 && l < active; ++l) {
      _mm_storeu_ps(reinterpret_cast<float*>(&io[l]) + offset, _mm256_castps256_ps128(r[l]));
    }
    for (int l = 4; l < active; ++l) {
      _mm_storeu_ps(reinterpret_cast<float*>(&io[l]) + offset, _mm256_extractf128_ps(r[l - 4], 1));
    }
  }

  static __m128 vertex(const VertexShaderRegisters* io, int l, int offset) {
    return _mm_loadu_ps(reinterpret_cast<const float*>(&io[l]) + offset);
  }

  // _MM_TRANSPOSE4_PS in each 128-bit half.
  static void transpose(V r[4]) {
    const V t0 = _mm256_unpacklo_ps(r[0], r[1]);
    const V t1 = _mm256_unpacklo_ps(r[2], r[3]);
    const V t2 = _mm256_unpackhi_ps(r[0], r[1]);
    const V t3 = _mm256_unpackhi_ps(r[2], r[3]);
    r[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
  }
};

}  // namespace

void runVertexLanesEight(const VertexPlan& plan, const float (*constants)[4], VertexShaderRegisters* io, int active) {
  LaneMachine<Lanes8>(constants, active).run(plan, io);
}

}  // namespace kro

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
