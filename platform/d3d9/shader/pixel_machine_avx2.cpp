// The ps.1.4 machine over two quads in eight lanes (AVX2), run where
// wideLanesEnabled(). Only this file's lane type and the machine instantiated
// with it are compiled for AVX2.
#include <immintrin.h>

#include <cstdint>

#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/raster/wide_lanes.h"
#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/pixel_machine.h"
#include "platform/d3d9/shader/program.h"

// As in vertex_machine_avx2.cpp: every function below is compiled for AVX2,
// FMA off, and the headers above come first so that none of their inline
// functions gets an AVX2 copy here.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "platform/d3d9/shader/pixel_machine_lanes.h"

namespace kro {
namespace {

// The machine's operations over a pair's eight lanes; the compares are the
// four-lane ones' predicates (ordered but for not-equal), the select picks
// whole lanes as the four-lane and/or does.
struct PairLanes {
  using V = __m256;
  using Color = PairColor;
  static V zero() { return _mm256_setzero_ps(); }
  static V splat(float x) { return _mm256_set1_ps(x); }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V div(V a, V b) { return _mm256_div_ps(a, b); }
  static V min(V a, V b) { return _mm256_min_ps(a, b); }
  static V max(V a, V b) { return _mm256_max_ps(a, b); }
  static V negate(V a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
  static V greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
  static V greaterEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
  static V less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  static V notEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
  static V either(V a, V b) { return _mm256_or_ps(a, b); }
  static V select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
  static uint32_t bits(V mask) { return static_cast<uint32_t>(_mm256_movemask_ps(mask)); }
  static const V (*constants(const PixelShaderDraw& d))[4] { return d.wideConstants; }
  static const V (*bump(const PixelShaderDraw& d))[4] { return d.wideBump; }
  static V low(const PixelShaderDraw& d) { return d.wideLow; }
  static V high(const PixelShaderDraw& d) { return d.wideHigh; }
  static void sample(const SamplerSetup& s, V u, V v, bool readAlpha, Color& out) {
    samplePair(s, u, v, readAlpha, out);
  }
};

}  // namespace

void runPixelShaderPair(const ShaderProgram& p, const PixelShaderDraw& d, PixelShaderPair& q) {
  PixelLaneMachine<PairLanes>::run(p, d, q);
}

}  // namespace kro

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
