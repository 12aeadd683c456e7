// Quad traversal, attribute interpolation and shading.
#include "platform/d3d9/raster/pixel_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/output_merger.h"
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
  // Interpolate 1/w linearly and divide by it.
  const Lanes iw = splat(t.invW[0]) + l1 * splat(t.invW[1] - t.invW[0]) + l2 * splat(t.invW[2] - t.invW[0]);
  const Lanes valid = _mm_and_ps(_mm_cmpgt_ps(iw, _mm_setzero_ps()), _mm_cmplt_ps(iw, splat(INFINITY)));
  const Lanes p1 = select(valid, l1 * splat(t.invW[1]) / iw, l1);
  const Lanes p2 = select(valid, l2 * splat(t.invW[2]) / iw, l2);
  for (uint32_t i = 0; i < ctx.shadedAttributeCount; ++i) {
    const uint32_t k = ctx.shadedAttributes[i];
    attr[k] = k < p.first ? splat(p.base[k]) : splat(p.base[k]) + p1 * splat(p.d1[k]) + p2 * splat(p.d2[k]);
  }
}

// interpolate() over two quads side by side.
KRO_AVX2 void interpolatePair(const DrawContext& ctx, const TrianglePlanes& p, WideLanes l1, WideLanes l2,
                              WideLanes* attr) {
  const SetupTriangle& t = *p.t;
  const WideLanes iw1 = _mm256_mul_ps(l1, wideSplat(t.invW[1] - t.invW[0]));
  const WideLanes iw = _mm256_add_ps(_mm256_add_ps(wideSplat(t.invW[0]), iw1),
                                     _mm256_mul_ps(l2, wideSplat(t.invW[2] - t.invW[0])));
  const WideLanes valid = _mm256_and_ps(_mm256_cmp_ps(iw, _mm256_setzero_ps(), _CMP_GT_OQ),
                                        _mm256_cmp_ps(iw, wideSplat(INFINITY), _CMP_LT_OQ));
  const WideLanes p1 = _mm256_blendv_ps(l1, _mm256_div_ps(_mm256_mul_ps(l1, wideSplat(t.invW[1])), iw), valid);
  const WideLanes p2 = _mm256_blendv_ps(l2, _mm256_div_ps(_mm256_mul_ps(l2, wideSplat(t.invW[2])), iw), valid);
  for (uint32_t i = 0; i < ctx.shadedAttributeCount; ++i) {
    const uint32_t k = ctx.shadedAttributes[i];
    attr[k] = k < p.first ? wideSplat(p.base[k])
                          : _mm256_add_ps(_mm256_add_ps(wideSplat(p.base[k]), _mm256_mul_ps(p1, wideSplat(p.d1[k]))),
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
  if (ctx.flatShading) {
    std::memcpy(p.base, &ctx.attributes[static_cast<size_t>(t.flatVertex) * n], sizeof(float) * kAttrTexture);
    p.first = kAttrTexture;
  }
  for (uint32_t i = 0; i < ctx.shadedAttributeCount; ++i) {
    const uint32_t k = ctx.shadedAttributes[i];
    if (k < p.first) continue;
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
enum class QuadPath { kGeneral, kPlain, kPlainPairs };

// The plain loop's work on a quad whose depth and stencil passed in mask.
void shadePlainQuad(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t mask, Lanes l1, Lanes l2) {
  Lanes attr[kMaxAttributes];
  interpolate(ctx, p, l1, l2, attr);
  QuadColor color;
  runPlainTextureStages(ctx, attr, color);
  writePlainQuadColor(ctx, qx, qy, mask, color);
}

// The plain loop on the quads at (qx, qy) and (qx + 2, qy): depth and stencil
// quad by quad, then both shaded and written in eight lanes, each lane in
// shadeQuadAs's arithmetic.
KRO_AVX2 void shadePlainPair(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t maskA,
                             uint32_t maskB) {
  const SetupTriangle& t = *p.t;
  const WideInts laneX = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3), laneY = _mm256_setr_epi32(0, 0, 1, 1, 0, 0, 1, 1);
  const WideLanes px = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(qx), laneX));
  const WideLanes py = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(qy), laneY));
  const WideLanes dx = _mm256_sub_ps(px, wideSplat(t.x0)), dy = _mm256_sub_ps(py, wideSplat(t.y0));
  const WideLanes l1 = _mm256_add_ps(_mm256_mul_ps(wideSplat(t.l1dx), dx), _mm256_mul_ps(wideSplat(t.l1dy), dy));
  const WideLanes l2 = _mm256_add_ps(_mm256_mul_ps(wideSplat(t.l2dx), dx), _mm256_mul_ps(wideSplat(t.l2dy), dy));
  const WideLanes z = _mm256_add_ps(_mm256_add_ps(wideSplat(t.z0), _mm256_mul_ps(l1, wideSplat(t.dz1))),
                                    _mm256_mul_ps(l2, wideSplat(t.dz2)));
  maskA = depthStencilQuad(ctx, t.counterClockwise, qx, qy, maskA, lowHalf(z));
  maskB = depthStencilQuad(ctx, t.counterClockwise, qx + 2, qy, maskB, highHalf(z));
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

template <QuadPath Path>
void rasterizeTriangleAs(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  const int minX = std::max(t.minX, x1), maxX = std::min(t.maxX, x2 - 1);
  const int minY = std::max(t.minY, y1), maxY = std::min(t.maxY, y2 - 1);
  if (minX > maxX || minY > maxY) return;
  TrianglePlanes planes;
  prepareTrianglePlanes(ctx, t, planes);
  const int startX = minX & ~1;
  // Edge values at the first quad of a row, stepped along the row and down the rows.
  int64_t row[3];
  for (int e = 0; e < 3; ++e) row[e] = t.edgeA[e] * startX + t.edgeB[e] * (minY & ~1) + t.edgeC[e];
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
    // The largest of a quad's values on an edge that does not rise along x.
    constexpr int64_t kNever = INT64_MAX / 4;  // the edge rises: it ends nothing
    int64_t reach[3];
    for (int e = 0; e < 3; ++e) reach[e] = t.edgeA[e] <= 0 ? std::max<int64_t>(t.edgeB[e], 0) : kNever;
    int heldX = 0;          // the plain pairs loop: a covered quad waiting for its neighbour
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
      if (mask) {
        if constexpr (Path == QuadPath::kPlainPairs) {
          // A covered quad waits for its right neighbour to be shaded with it.
          if (heldMask) {
            shadePlainPair(ctx, planes, heldX, qy, heldMask, mask);
            heldMask = 0;
          } else {
            heldX = qx;
            heldMask = mask;
          }
        } else {
          shadeQuadAs<Path>(ctx, planes, qx, qy, mask);
        }
      }
      e0 += 2 * t.edgeA[0];
      e1 += 2 * t.edgeA[1];
      e2 += 2 * t.edgeA[2];
      if (Path == QuadPath::kPlainPairs && heldMask && heldX != qx) {
        // An uncovered quad inside the run: the held one goes alone.
        shadeQuadAs<QuadPath::kPlain>(ctx, planes, heldX, qy, heldMask);
        heldMask = 0;
      }
    }
    if (Path == QuadPath::kPlainPairs && heldMask) {
      shadeQuadAs<QuadPath::kPlain>(ctx, planes, heldX, qy, heldMask);
      heldMask = 0;
    }
    for (int e = 0; e < 3; ++e) row[e] += 2 * t.edgeB[e];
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
