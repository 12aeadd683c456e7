// Quad traversal, attribute interpolation and shading.
#include "platform/d3d9/raster/pixel_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/depth_stencil_lanes.h"
#include "platform/d3d9/raster/depth_stencil_walk.h"
#include "platform/d3d9/raster/output_merger.h"
#include "platform/d3d9/raster/primitive_setup.h"
#include "platform/d3d9/raster/simd.h"
#include "platform/d3d9/raster/texture_stages.h"
#include "platform/d3d9/raster/wide_lanes.h"
#include "platform/d3d9/shader/pixel_machine.h"

namespace kro {
namespace {

// The profile's PixelShader1xMaxValue: ps.1.4 temporaries hold -8..8.
constexpr float kPixelShaderMaxValue = 8.0f;
// Constant registers of ps.1.x hold -1..1 whatever the temporaries reach.
constexpr float kPixelShaderConstantLimit = 1.0f;

inline float clampValue(float x, float limit) {
  if (!(x > -limit)) return -limit;
  return x < limit ? x : limit;
}

// Perspective-correct attributes of the quad's lanes at barycentric weights l1, l2.
void interpolate(const DrawContext& ctx, const TrianglePlanes& p, Lanes l1, Lanes l2, Lanes* attr) {
  const SetupTriangle& t = *p.t;
  Lanes p1 = l1, p2 = l2;
  if (!p.affine) {
    // Interpolate 1/w linearly and divide by it.
    const Lanes iw = splat(t.invW[0]) + l1 * splat(t.invW[1] - t.invW[0]) + l2 * splat(t.invW[2] - t.invW[0]);
    const Lanes valid = _mm_and_ps(_mm_cmpgt_ps(iw, _mm_setzero_ps()), _mm_cmplt_ps(iw, splat(INFINITY)));
    p1 = select(valid, l1 * splat(t.invW[1]) / iw, l1);
    p2 = select(valid, l2 * splat(t.invW[2]) / iw, l2);
  }
  const uint8_t* const shaded = ctx.shadedAttributes;
  for (uint32_t i = 0; i < p.flatCount; ++i) attr[shaded[i]] = splat(p.base[shaded[i]]);
  for (uint32_t i = p.flatCount; i < ctx.shadedAttributeCount; ++i) {
    const uint32_t k = shaded[i];
    attr[k] = splat(p.base[k]) + p1 * splat(p.d1[k]) + p2 * splat(p.d2[k]);
  }
}

// interpolate() over two quads side by side.
KRO_AVX2 void interpolatePair(const DrawContext& ctx, const TrianglePlanes& p, WideLanes l1, WideLanes l2,
                              WideLanes* attr) {
  const SetupTriangle& t = *p.t;
  WideLanes p1 = l1, p2 = l2;
  if (!p.affine) {
    const WideLanes iw1 = _mm256_mul_ps(l1, wideSplat(t.invW[1] - t.invW[0]));
    const WideLanes iw = _mm256_add_ps(_mm256_add_ps(wideSplat(t.invW[0]), iw1),
                                       _mm256_mul_ps(l2, wideSplat(t.invW[2] - t.invW[0])));
    const WideLanes valid = _mm256_and_ps(_mm256_cmp_ps(iw, _mm256_setzero_ps(), _CMP_GT_OQ),
                                          _mm256_cmp_ps(iw, wideSplat(INFINITY), _CMP_LT_OQ));
    p1 = _mm256_blendv_ps(l1, _mm256_div_ps(_mm256_mul_ps(l1, wideSplat(t.invW[1])), iw), valid);
    p2 = _mm256_blendv_ps(l2, _mm256_div_ps(_mm256_mul_ps(l2, wideSplat(t.invW[2])), iw), valid);
  }
  const uint8_t* const shaded = ctx.shadedAttributes;
  for (uint32_t i = 0; i < p.flatCount; ++i) attr[shaded[i]] = wideSplat(p.base[shaded[i]]);
  for (uint32_t i = p.flatCount; i < ctx.shadedAttributeCount; ++i) {
    const uint32_t k = shaded[i];
    attr[k] = _mm256_add_ps(_mm256_add_ps(wideSplat(p.base[k]), _mm256_mul_ps(p1, wideSplat(p.d1[k]))),
                            _mm256_mul_ps(p2, wideSplat(p.d2[k])));
  }
}

void runShader(const DrawContext& ctx, const Lanes* attr, QuadColor& color, uint8_t& killed, Lanes& z) {
  const DrawSnapshot& d = *ctx.draw;
  PixelShaderQuad q;
  // Registers the shader does not read stay zero.
  const auto load = [&](uint32_t bit, bool available, const Lanes* from, QuadColor& to) {
    const bool read = available && ((ctx.shaderInputs >> bit) & 1u);
    for (int c = 0; c < 4; ++c) to.c[c] = read ? from[c] : _mm_setzero_ps();
  };
  for (uint32_t r = 0; r < kPixelShaderTextureCount; ++r) {
    load(r, r < ctx.textureSets, attr + kAttrTexture + 4 * r, q.texture[r]);
  }
  load(kPixelShaderTextureCount, true, attr + kAttrDiffuse, q.color[0]);
  load(kPixelShaderTextureCount + 1, true, attr + kAttrSpecular, q.color[1]);
  float bump[kRasterStageCount][4];
  for (int s = 0; s < kRasterStageCount; ++s) std::memcpy(bump[s], &d.stageStates[s][D3DTSS_BUMPENVMAT00], 16);
  const PixelShaderEnvironment env = {ctx.pixelConstants, ctx.samplers, bump, kPixelShaderMaxValue};
  runPixelShader(*d.pixelShader, env, q);
  color = q.result;
  killed = q.killed;
  if (q.depthWritten) z = q.depth;
}

}  // namespace

void preparePixelStage(DrawContext& ctx) {
  const DrawSnapshot& d = *ctx.draw;
  for (int s = 0; s < kRasterStageCount; ++s) ctx.samplers[s] = makeSamplerSetup(d, s);
  prepareTextureStages(ctx);
  ctx.flatShading = d.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  ctx.shaderKills = false;
  ctx.shaderWritesDepth = false;
  if (d.pixelShader) {
    if (d.pixelConstants) {
      std::memcpy(ctx.pixelConstants, d.pixelConstants, sizeof(ctx.pixelConstants));
    } else {
      std::memset(ctx.pixelConstants, 0, sizeof(ctx.pixelConstants));
    }
    for (const ShaderConstantDefinition& def : d.pixelShader->definitions) {
      std::memcpy(ctx.pixelConstants[def.reg], def.value, 16);
    }
    for (auto& c : ctx.pixelConstants) {
      for (float& v : c) v = clampValue(v, kPixelShaderConstantLimit);
    }
    ctx.shaderKills = pixelShaderKills(*d.pixelShader);
    ctx.shaderWritesDepth = pixelShaderWritesDepth(*d.pixelShader);
    ctx.shaderInputs = pixelShaderInputs(*d.pixelShader);
  }
  prepareOutputMerger(ctx);
  const MergerSetup& m = ctx.merger;
  // Tests that can drop a pixel after shading force the depth and stencil
  // work after it when that work writes anything.
  const bool drops = m.alphaTest || ctx.shaderKills;
  ctx.lateDepth = ctx.shaderWritesDepth || (drops && (m.depthWrite || m.stencil));
  ctx.plainPixels = !d.pixelShader && !drops && ctx.colorWrites && textureStagesArePlain(ctx) && colorWriteIsPlain(ctx);
  ctx.widePlainPixels = ctx.plainPixels && wideLanesEnabled();
  // Without colour and with depth and stencil first, the general loop would
  // only test and write depth and stencil: the shorter loop does just that.
  ctx.depthStencilOnly = !ctx.colorWrites && !ctx.lateDepth && depthStencilOnlyFits(ctx);
}

void prepareTrianglePlanes(const DrawContext& ctx, const SetupTriangle& t, TrianglePlanes& p) {
  const uint32_t n = ctx.attrCount;
  const float* a0 = &ctx.attributes[static_cast<size_t>(t.vertex[0]) * n];
  const float* a1 = &ctx.attributes[static_cast<size_t>(t.vertex[1]) * n];
  const float* a2 = &ctx.attributes[static_cast<size_t>(t.vertex[2]) * n];
  p.t = &t;
  p.first = 0;
  p.affine = t.invW[0] == 1.0f && t.invW[1] == 1.0f && t.invW[2] == 1.0f;
  if (ctx.flatShading) {
    std::memcpy(p.base, &ctx.attributes[static_cast<size_t>(t.flatVertex) * n], sizeof(float) * kAttrTexture);
    p.first = kAttrTexture;
  }
  // The attributes are listed in rising order, so the flat ones come first.
  p.flatCount = 0;
  while (p.flatCount < ctx.shadedAttributeCount && ctx.shadedAttributes[p.flatCount] < p.first) ++p.flatCount;
  for (uint32_t i = p.flatCount; i < ctx.shadedAttributeCount; ++i) {
    const uint32_t k = ctx.shadedAttributes[i];
    p.base[k] = a0[k];
    p.d1[k] = a1[k] - a0[k];
    p.d2[k] = a2[k] - a0[k];
  }
}

void prepareShadedAttributes(DrawContext& ctx) {
  bool used[kMaxAttributes] = {};
  if (ctx.draw->pixelShader) {
    // The registers the shader reads: v0, v1 and its texture coordinate sets.
    for (int c = 0; c < 4; ++c) {
      used[kAttrDiffuse + c] = (ctx.shaderInputs >> kPixelShaderTextureCount) & 1u;
      used[kAttrSpecular + c] = (ctx.shaderInputs >> (kPixelShaderTextureCount + 1)) & 1u;
      for (uint32_t r = 0; r < ctx.textureSets; ++r) used[kAttrTexture + 4 * r + c] = (ctx.shaderInputs >> r) & 1u;
    }
  } else {
    for (int c = 0; c < 4; ++c) used[kAttrDiffuse + c] = true;
    bool specular = ctx.specularAdd;
    for (uint32_t s = 0; s < ctx.stageCount; ++s) {
      const StageSetup& g = ctx.stages[s];
      for (const uint32_t arg : {g.colorArg0, g.colorArg1, g.colorArg2, g.alphaArg0, g.alphaArg1, g.alphaArg2}) {
        if ((arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR) specular = true;
      }
      // Texture stages read u and v of their own coordinate set.
      if (g.readsTexture) used[kAttrTexture + 4 * s] = used[kAttrTexture + 4 * s + 1] = true;
    }
    for (int c = 0; c < 4; ++c) used[kAttrSpecular + c] = specular;
  }
  ctx.shadedAttributeCount = 0;
  for (uint32_t k = 0; k < ctx.attrCount; ++k) {
    if (used[k]) ctx.shadedAttributes[ctx.shadedAttributeCount++] = static_cast<uint8_t>(k);
  }
}

namespace {

// The quad loops: the general one, the plain one for a draw whose pixels are
// plain (no shader, no test after shading, plain stages and write) and the
// same shading two quads at a time in eight lanes. They give the same pixels.
// All walk a triangle the same way (walkTriangle).
enum class QuadPath { kGeneral, kPlain, kPlainPairs };

// The plain loop's work on a quad whose depth and stencil passed in mask.
void shadePlainQuad(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t mask, Lanes l1, Lanes l2) {
  Lanes attr[kMaxAttributes];
  interpolate(ctx, p, l1, l2, attr);
  QuadColor color;
  runPlainTextureStages(ctx, attr, color);
  writePlainQuadColor(ctx, qx, qy, mask, color);
}

// The plain loop's pair of quads at (qx, qy) (lanes 0-3) and (qx + 2, qy)
// (lanes 4-7), mask bit i for lane i: depth and stencil in eight lanes where
// the surface allows, then both quads shaded and written in eight lanes, each
// lane in shadeQuadAs's arithmetic. Built once per triangle: the depth and
// stencil states stay in vectors over its pixels.
struct PlainPairShader {
  const DrawContext& ctx;
  const TrianglePlanes& p;
  DepthStencil8 depth;
  bool depthPairs;  // depth or stencil tested on a surface depthStencilPair serves
  bool depthQuads;  // tested on another surface: quad by quad

  KRO_AVX2 PlainPairShader(const DrawContext& c, const TrianglePlanes& planes)
      : ctx(c), p(planes), depth(makeDepthStencil8(c.merger, planes.t->counterClockwise)) {
    const bool tested = c.merger.depthTest || c.merger.stencil;
    depthPairs = tested && depthStencilOnlyFits(c);
    depthQuads = tested && !depthPairs;
  }

  KRO_AVX2 void pair(int qx, int qy, uint32_t mask) const {
    const SetupTriangle& t = *p.t;
    const WideInts laneX = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3), laneY = _mm256_setr_epi32(0, 0, 1, 1, 0, 0, 1, 1);
    const WideLanes px = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(qx), laneX));
    const WideLanes py = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(qy), laneY));
    const WideLanes dx = _mm256_sub_ps(px, wideSplat(t.x0)), dy = _mm256_sub_ps(py, wideSplat(t.y0));
    const WideLanes l1 = _mm256_add_ps(_mm256_mul_ps(wideSplat(t.l1dx), dx), _mm256_mul_ps(wideSplat(t.l1dy), dy));
    const WideLanes l2 = _mm256_add_ps(_mm256_mul_ps(wideSplat(t.l2dx), dx), _mm256_mul_ps(wideSplat(t.l2dy), dy));
    if (depthPairs || depthQuads) {
      const WideLanes z = _mm256_add_ps(_mm256_add_ps(wideSplat(t.z0), _mm256_mul_ps(l1, wideSplat(t.dz1))),
                                        _mm256_mul_ps(l2, wideSplat(t.dz2)));
      if (depthPairs) {
        mask = depthStencilPair(ctx, depth, qx, qy, mask, z);
      } else {
        const uint32_t a = mask & 0xFu, b = mask >> 4;
        mask = (a ? depthStencilQuad(ctx, t.counterClockwise, qx, qy, a, lowHalf(z)) : 0u) |
               (b ? depthStencilQuad(ctx, t.counterClockwise, qx + 2, qy, b, highHalf(z)) << 4 : 0u);
      }
    }
    const uint32_t maskA = mask & 0xFu, maskB = mask >> 4;
    if (maskA == 0 || maskB == 0) {
      // One quad left (or none): the four-lane work, not twice the lanes.
      if (maskA) shadePlainQuad(ctx, p, qx, qy, maskA, lowHalf(l1), lowHalf(l2));
      if (maskB) shadePlainQuad(ctx, p, qx + 2, qy, maskB, highHalf(l1), highHalf(l2));
      return;
    }
    WideLanes attr[kMaxAttributes];
    interpolatePair(ctx, p, l1, l2, attr);
    PairColor color;
    runPlainTextureStagesPair(ctx, attr, color);
    writePlainPairColor(ctx, qx, qy, maskA, maskB, color);
  }
};

template <QuadPath Path>
void shadeQuadAs(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t mask) {
  const SetupTriangle& t = *p.t;
  const Lanes px = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(qx), _mm_setr_epi32(0, 1, 0, 1)));
  const Lanes py = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(qy), _mm_setr_epi32(0, 0, 1, 1)));
  const Lanes dx = px - splat(t.x0), dy = py - splat(t.y0);
  const Lanes l1 = splat(t.l1dx) * dx + splat(t.l1dy) * dy;
  const Lanes l2 = splat(t.l2dx) * dx + splat(t.l2dy) * dy;
  Lanes z = splat(t.z0) + l1 * splat(t.dz1) + l2 * splat(t.dz2);
  if (Path == QuadPath::kPlain) {
    mask = depthStencilQuad(ctx, t.counterClockwise, qx, qy, mask, z);
    if (mask) shadePlainQuad(ctx, p, qx, qy, mask, l1, l2);
    return;
  }
  if (!ctx.lateDepth) {
    mask = depthStencilQuad(ctx, t.counterClockwise, qx, qy, mask, z);
    if (mask == 0 || !ctx.colorWrites) return;
  }
  Lanes attr[kMaxAttributes];
  interpolate(ctx, p, l1, l2, attr);
  QuadColor color;
  uint8_t killed = 0;
  if (ctx.draw->pixelShader) {
    runShader(ctx, attr, color, killed, z);
  } else {
    runTextureStages(ctx, attr, color);
  }
  mask &= ~static_cast<uint32_t>(killed);
  if (ctx.merger.alphaTest) {
    alignas(16) float alpha[4];
    _mm_store_ps(alpha, color.c[3]);
    for (int lane = 0; lane < 4; ++lane) {
      if (!alphaTestPasses(ctx, alpha[lane])) mask &= ~(1u << lane);
    }
  }
  if (ctx.lateDepth) mask = depthStencilQuad(ctx, t.counterClockwise, qx, qy, mask, z);
  if (mask && ctx.colorWrites) writeQuadColor(ctx, qx, qy, mask, color);
}

// The general and plain loops take a pair's quads one by one.
template <QuadPath Path>
struct QuadShader {
  const DrawContext& ctx;
  const TrianglePlanes& p;

  void pair(int qx, int qy, uint32_t mask) const {
    if (mask & 0xFu) shadeQuadAs<Path>(ctx, p, qx, qy, mask & 0xFu);
    if (mask >> 4) shadeQuadAs<Path>(ctx, p, qx + 2, qy, mask >> 4);
  }
};

// A pair's lanes (quads at (qx, qy) and (qx + 2, qy), as PlainPairShader
// orders them) whose pixel column qx + c is in cols (bit c).
inline uint32_t pairColumnLanes(uint32_t cols) {
  return ((cols & 1u) ? 0x05u : 0u) | ((cols & 2u) ? 0x0Au : 0u) | ((cols & 4u) ? 0x50u : 0u) |
         ((cols & 8u) ? 0xA0u : 0u);
}

// The edge values' steps from a pair's first pixel to its eight, two lanes
// per vector in 64 bits: edge values need more than 32 bits over the guard band.
struct PairEdgeSteps {
  LaneInts step[3][4];
};

PairEdgeSteps pairEdgeSteps(const SetupTriangle& t) {
  PairEdgeSteps s;
  for (int e = 0; e < 3; ++e) {
    const int64_t a = t.edgeA[e], b = t.edgeB[e];
    s.step[e][0] = _mm_set_epi64x(a, 0);
    s.step[e][1] = _mm_set_epi64x(a + b, b);
    s.step[e][2] = _mm_set_epi64x(3 * a, 2 * a);
    s.step[e][3] = _mm_set_epi64x(3 * a + b, 2 * a + b);
  }
  return s;
}

// The pair's lanes inside every edge: no value negative, so the or of the
// three has its sign bit clear.
inline uint32_t pairInsideLanes(const SetupTriangle& t, const PairEdgeSteps& s, int qx, int qy) {
  LaneInts any[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  for (int e = 0; e < 3; ++e) {
    const LaneInts v = _mm_set1_epi64x(t.edgeA[e] * qx + t.edgeB[e] * qy + t.edgeC[e]);
    for (int i = 0; i < 4; ++i) any[i] = _mm_or_si128(any[i], _mm_add_epi64(v, s.step[e][i]));
  }
  uint32_t outside = 0;
  for (int i = 0; i < 4; ++i) outside |= static_cast<uint32_t>(_mm_movemask_pd(_mm_castsi128_pd(any[i]))) << (2 * i);
  return ~outside & 0xFFu;
}

// Walks t's pixels inside [minX, maxX] x [minY, maxY] (inclusive) in blocks
// of kWalkBlockSize as the depth-stencil walk does: a block no pixel of which
// is inside is skipped, a block wholly inside runs without edge tests. Each
// block row of two pixels goes to shader.pair as pairs of quads at multiples
// of four, with the lanes inside the triangle and the rectangle. Every
// covered pixel is visited once, and the order within a triangle changes no
// pixel.
template <typename Shader>
void walkQuadPairs(const SetupTriangle& t, int minX, int minY, int maxX, int maxY, const Shader& shader) {
  const PairEdgeSteps steps = pairEdgeSteps(t);
  for (int by = minY & ~(kWalkBlockSize - 1); by <= maxY; by += kWalkBlockSize) {
    const int cy1 = std::max(by, minY), cy2 = std::min(by + kWalkBlockSize - 1, maxY);
    for (int bx = minX & ~(kWalkBlockSize - 1); bx <= maxX; bx += kWalkBlockSize) {
      const int cx1 = std::max(bx, minX), cx2 = std::min(bx + kWalkBlockSize - 1, maxX);
      if (!mayCover(t, cx1, cy1, cx2, cy2)) continue;
      const bool covered = coversAll(t, cx1, cy1, cx2, cy2);
      for (int qy = cy1 & ~1; qy <= cy2; qy += 2) {
        // Lanes 0, 1, 4, 5 lie on row qy, lanes 2, 3, 6, 7 on row qy + 1.
        const uint32_t rows = (qy >= cy1 ? 0x33u : 0u) | (qy + 1 <= cy2 ? 0xCCu : 0u);
        for (int qx = bx; qx < bx + kWalkBlockSize; qx += 4) {
          const int first = std::max(cx1 - qx, 0), last = std::min(cx2 - qx, 3);
          if (first > last) continue;
          uint32_t mask = rows & pairColumnLanes((0xFu << first) & (0xFu >> (3 - last)));
          if (!covered) mask &= pairInsideLanes(t, steps, qx, qy);
          if (mask) shader.pair(qx, qy, mask);
        }
      }
    }
  }
}

// Walks t's pixels inside [minX, maxX] x [minY, maxY] (inclusive) quad row
// by quad row, testing each quad's edges: cheaper than the blocks for a small
// triangle, which covers few whole blocks. Two covered quads side by side go
// to shader.pair together, a lone one alone (lanes 0-3).
template <typename Shader>
void walkQuadRows(const SetupTriangle& t, int minX, int minY, int maxX, int maxY, const Shader& shader) {
  const int startX = minX & ~1;
  // Edge values at the first quad of a row, stepped along the row and down the rows.
  int64_t row[3];
  for (int e = 0; e < 3; ++e) row[e] = t.edgeA[e] * startX + t.edgeB[e] * (minY & ~1) + t.edgeC[e];
  // The largest of a quad's values on an edge that does not rise along x.
  constexpr int64_t kNever = INT64_MAX / 4;  // the edge rises: it ends nothing
  int64_t reach[3];
  for (int e = 0; e < 3; ++e) reach[e] = t.edgeA[e] <= 0 ? std::max<int64_t>(t.edgeB[e], 0) : kNever;
  for (int qy = minY & ~1; qy <= maxY; qy += 2) {
    // Lanes outside the rectangle: the top row above minY, the bottom row below maxY.
    uint32_t rowMask = 0xF;
    if (qy < minY) rowMask &= 0xC;
    if (qy + 1 > maxY) rowMask &= 0x3;
    // Each pixel row of a triangle is one run of pixels, so a quad row is
    // walked from its first quad that can hold one to the first quad past
    // which an edge rules out the rest: an edge rising along x skips the quads
    // where even the quad's largest value is negative, an edge falling (or
    // flat) along x ends the row once its largest value is negative.
    int64_t skip = 0;
    for (int e = 0; e < 3; ++e) {
      const int64_t a = t.edgeA[e];
      if (a <= 0) continue;
      const int64_t largest = row[e] + a + std::max<int64_t>(t.edgeB[e], 0);
      if (largest < 0) skip = std::max(skip, (-largest + 2 * a - 1) / (2 * a));
    }
    const int64_t quadsInRow = (maxX - startX) / 2 + 1;
    if (skip >= quadsInRow) {
      for (int e = 0; e < 3; ++e) row[e] += 2 * t.edgeB[e];
      continue;
    }
    int64_t e0 = row[0] + 2 * t.edgeA[0] * skip, e1 = row[1] + 2 * t.edgeA[1] * skip,
            e2 = row[2] + 2 * t.edgeA[2] * skip;
    int heldX = 0;          // a covered quad waiting for its right neighbour
    uint32_t heldMask = 0;  // 0: none waits
    for (int qx = startX + 2 * static_cast<int>(skip); qx <= maxX; qx += 2) {
      if (e0 + reach[0] < 0 || e1 + reach[1] < 0 || e2 + reach[2] < 0) break;
      uint32_t mask = rowMask;
      if (qx < minX) mask &= 0xA;
      if (qx + 1 > maxX) mask &= 0x5;
      // A pixel is inside when no edge value is negative: or the values and test the sign.
      const int64_t in0 = e0 | e1 | e2;
      const int64_t in1 = (e0 + t.edgeA[0]) | (e1 + t.edgeA[1]) | (e2 + t.edgeA[2]);
      const int64_t in2 = (e0 + t.edgeB[0]) | (e1 + t.edgeB[1]) | (e2 + t.edgeB[2]);
      const int64_t in3 = (e0 + t.edgeA[0] + t.edgeB[0]) | (e1 + t.edgeA[1] + t.edgeB[1]) | (e2 + t.edgeA[2] + t.edgeB[2]);
      mask &= (in0 >= 0 ? 1u : 0u) | (in1 >= 0 ? 2u : 0u) | (in2 >= 0 ? 4u : 0u) | (in3 >= 0 ? 8u : 0u);
      e0 += 2 * t.edgeA[0];
      e1 += 2 * t.edgeA[1];
      e2 += 2 * t.edgeA[2];
      if (mask == 0) {
        // An uncovered quad inside the run: the held one goes alone.
        if (heldMask) shader.pair(heldX, qy, heldMask);
        heldMask = 0;
      } else if (heldMask) {
        shader.pair(heldX, qy, heldMask | mask << 4);
        heldMask = 0;
      } else {
        heldX = qx;
        heldMask = mask;
      }
    }
    if (heldMask) shader.pair(heldX, qy, heldMask);
    for (int e = 0; e < 3; ++e) row[e] += 2 * t.edgeB[e];
  }
}

// Triangles whose rectangle is at least this many pixels wide and high are
// walked in blocks, smaller ones quad row by quad row.
constexpr int kBlockWalkSide = 16;

template <typename Shader>
void walkTriangle(const SetupTriangle& t, int minX, int minY, int maxX, int maxY, const Shader& shader) {
  if (maxX - minX + 1 >= kBlockWalkSide && maxY - minY + 1 >= kBlockWalkSide) {
    walkQuadPairs(t, minX, minY, maxX, maxY, shader);
  } else {
    walkQuadRows(t, minX, minY, maxX, maxY, shader);
  }
}

template <QuadPath Path>
void rasterizeTriangleAs(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  const int minX = std::max(t.minX, x1), maxX = std::min(t.maxX, x2 - 1);
  const int minY = std::max(t.minY, y1), maxY = std::min(t.maxY, y2 - 1);
  if (minX > maxX || minY > maxY) return;
  TrianglePlanes planes;
  prepareTrianglePlanes(ctx, t, planes);
  if constexpr (Path == QuadPath::kPlainPairs) {
    walkTriangle(t, minX, minY, maxX, maxY, PlainPairShader(ctx, planes));
  } else {
    walkTriangle(t, minX, minY, maxX, maxY, QuadShader<Path>{ctx, planes});
  }
}

}  // namespace

void shadeQuad(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t mask) {
  shadeQuadAs<QuadPath::kGeneral>(ctx, p, qx, qy, mask);
}

void rasterizeTriangle(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  if (ctx.widePlainPixels) {
    rasterizeTriangleAs<QuadPath::kPlainPairs>(ctx, t, x1, y1, x2, y2);
  } else if (ctx.plainPixels) {
    rasterizeTriangleAs<QuadPath::kPlain>(ctx, t, x1, y1, x2, y2);
  } else {
    rasterizeTriangleAs<QuadPath::kGeneral>(ctx, t, x1, y1, x2, y2);
  }
}

}  // namespace kro
