// The combine pass's pair loop: the program recognised from its compiled
// steps, the attributes it reads interpolated, four reads (the short filter
// where it serves, else the sampler), the weighted sum and the plain colour
// write.
#include "platform/d3d9/raster/screen_quad_combine.h"

#include <cmath>
#include <cstddef>

#include "platform/d3d9/raster/output_merger.h"
#include "platform/d3d9/raster/pair_weights.h"
#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/shader/program.h"

namespace kro {
namespace {

constexpr int kCombineReads = 4;

bool operandIs(const PixelMicroOperand& o, int reg, int component) { return o.reg == reg && o.component == component; }

}  // namespace

// The steps the combine program compiles to: texld rk, tk for k = 0..3 (colour
// only), then per colour component mul r0 = r0 * v0 and mad r0 = rk * v0 + r0
// for k = 1..3, each clamped to the register range, and last r0.a from a
// constant. Components of one instruction may come in any order.
bool isCombinePlan(const PixelPlan& plan) {
  if (!plan.compiled || plan.micro.size() != kCombineReads + 3 * kCombineReads + 1) return false;
  const std::vector<PixelMicroStep>& m = plan.micro;
  for (int k = 0; k < kCombineReads; ++k) {
    const PixelMicroStep& s = m[static_cast<size_t>(k)];
    if (s.kind != kMicroSample || s.stage != k || s.mask != 7u || s.saturate ||
        !operandIs(s.out, kPixelPlanTemp + k, 0) || !operandIs(s.a, kPixelPlanTexture + k, 0) ||
        !operandIs(s.b, kPixelPlanTexture + k, 1)) {
      return false;
    }
  }
  for (int k = 0; k < kCombineReads; ++k) {
    uint32_t components = 0;
    for (int i = 0; i < 3; ++i) {
      const PixelMicroStep& s = m[static_cast<size_t>(kCombineReads + 3 * k + i)];
      const int c = s.out.component;
      if (c > 2 || !operandIs(s.out, kPixelPlanTemp, c) || !operandIs(s.a, kPixelPlanTemp + k, c) ||
          !operandIs(s.b, kPixelPlanColor, c)) {
        return false;
      }
      const bool fits =
          k == 0 ? s.kind == kMicroMulClamp : s.kind == kMicroMadClamp && operandIs(s.c, kPixelPlanTemp, c);
      if (!fits) return false;
      components |= 1u << c;
    }
    if (components != 7u) return false;
  }
  const PixelMicroStep& last = m.back();
  return last.kind == kMicroMovClamp && operandIs(last.out, kPixelPlanTemp, 3) && last.a.reg >= kPixelPlanConst &&
         last.a.reg < kPixelPlanConst + kPixelShaderConstantCount;
}

bool combineDrawFits(const DrawContext& ctx) {
  const DrawSnapshot& d = *ctx.draw;
  const MergerSetup& m = ctx.merger;
  return d.screenQuadPaths && d.pixelShader && ctx.wideShaderPixels && !ctx.lateDepth && !ctx.shaderKills &&
         !ctx.flatShading && !m.alphaTest && !m.depthTest && !m.stencil && colorWriteIsPlain(ctx) &&
         isCombinePlan(d.pixelShader->pixelPlan);
}

KRO_AVX2 CombinePairs::CombinePairs(const DrawContext& c, const SetupTriangle& triangle) : ctx(c), t(triangle) {
  affine = t.invW[0] == 1.0f && t.invW[1] == 1.0f && t.invW[2] == 1.0f;
  invW10 = t.invW[1] - t.invW[0];
  invW20 = t.invW[2] - t.invW[0];
  // A pixel-shader draw's vertices carry every texture coordinate set.
  const uint32_t n = ctx.attrCount;
  const float* a0 = &ctx.attributes[static_cast<size_t>(t.vertex[0]) * n];
  const float* a1 = &ctx.attributes[static_cast<size_t>(t.vertex[1]) * n];
  const float* a2 = &ctx.attributes[static_cast<size_t>(t.vertex[2]) * n];
  for (int i = 0; i < kPlaneCount; ++i) {
    const int k = i < 3 ? kAttrDiffuse + i : kAttrTexture + 4 * ((i - 3) / 2) + (i - 3) % 2;
    base[i] = a0[k];
    d1[i] = a1[k] - a0[k];
    d2[i] = a2[k] - a0[k];
  }
  const PixelMicroStep& last = ctx.draw->pixelShader->pixelPlan.micro.back();
  const WideLanes constant = ctx.shaderDraw.wideConstants[last.a.reg - kPixelPlanConst][last.a.component];
  alpha = _mm256_min_ps(_mm256_max_ps(constant, ctx.shaderDraw.wideLow), ctx.shaderDraw.wideHigh);
  for (int k = 0; k < kCombineReads; ++k) reads[k] = insideLevelOf(ctx.samplers[k]);
}

KRO_AVX2 void CombinePairs::pair(int qx, int qy, uint32_t mask) { shade(qx, qy, qx + 2, qy, mask); }

KRO_AVX2 void CombinePairs::split(int qxA, int qyA, int qxB, int qyB, uint32_t mask) {
  shade(qxA, qyA, qxB, qyB, mask);
}

KRO_AVX2 void CombinePairs::shade(int qxA, int qyA, int qxB, int qyB, uint32_t mask) {
  WideLanes l1, l2;
  pairBarycentrics(t, qxA, qyA, qxB, qyB, l1, l2);
  const uint32_t maskA = mask & 0xFu, maskB = mask >> 4;
  fillEmptyQuad(maskA, maskB, l1, l2);
  WideLanes p1 = l1, p2 = l2;
  if (!affine) perspectiveWeights(t, invW10, invW20, l1, l2, p1, p2);
  WideLanes attr[kPlaneCount];
  for (int i = 0; i < kPlaneCount; ++i) {
    const WideLanes along1 = _mm256_mul_ps(p1, wideSplat(d1[i]));
    const WideLanes along2 = _mm256_mul_ps(p2, wideSplat(d2[i]));
    attr[i] = _mm256_add_ps(_mm256_add_ps(wideSplat(base[i]), along1), along2);
  }
  const WideLanes low = ctx.shaderDraw.wideLow, high = ctx.shaderDraw.wideHigh;
  PairColor sum;
  for (int k = 0; k < kCombineReads; ++k) {
    PairColor read;
    const WideLanes u = attr[3 + 2 * k], v = attr[4 + 2 * k];
    if (!reads[k].usable || !filterInside(reads[k], u, v, read)) samplePair(ctx.samplers[k], u, v, false, read);
    // A read's channels are filtered bytes, within 0..1: the clamp of texld
    // to the register range leaves them as they are.
    for (int c = 0; c < 3; ++c) {
      const WideLanes weighted = _mm256_mul_ps(read.c[c], attr[c]);
      const WideLanes value = k == 0 ? weighted : _mm256_add_ps(weighted, sum.c[c]);
      sum.c[c] = _mm256_min_ps(_mm256_max_ps(value, low), high);
    }
  }
  sum.c[3] = alpha;
  if (qyB == qyA && qxB == qxA + 2) {
    writePlainPairColor(ctx, qxA, qyA, maskA, maskB, sum);
  } else {
    writePlainSplitPairColor(ctx, qxA, qyA, qxB, qyB, maskA, maskB, sum);
  }
}

}  // namespace kro
