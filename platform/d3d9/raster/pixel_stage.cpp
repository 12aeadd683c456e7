// Quad traversal, attribute interpolation and shading.
#include "platform/d3d9/raster/pixel_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/depth_stencil_lanes.h"
#include "platform/d3d9/raster/output_merger.h"
#include "platform/d3d9/raster/pair_weights.h"
#include "platform/d3d9/raster/screen_quad_combine.h"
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

// Points the shader's inputs (a PixelShaderQuad or PixelShaderPair) at the
// interpolated attributes: the draw's texture coordinate sets, v0 and v1.
// Registers the shader does not read are never looked at.
template <class Inputs, class V>
void pointShaderInputs(const DrawContext& ctx, const V* attr, Inputs& q) {
  for (uint32_t r = 0; r < kPixelShaderTextureCount; ++r) {
    q.texture[r] = r < ctx.textureSets ? attr + kAttrTexture + 4 * r : nullptr;
  }
  q.color[0] = attr + kAttrDiffuse;
  q.color[1] = attr + kAttrSpecular;
}

void runShader(const DrawContext& ctx, const Lanes* attr, QuadColor& color, uint8_t& killed, Lanes& z) {
  PixelShaderQuad q;
  pointShaderInputs(ctx, attr, q);
  runPixelShader(*ctx.draw->pixelShader, ctx.shaderDraw, q);
  color = q.result;
  killed = q.killed;
  if (q.depthWritten) z = q.depth;
}

}  // namespace

void preparePixelStage(DrawContext& ctx) {
  const DrawSnapshot& d = *ctx.draw;
  // The lane width chooses the samplers' paired levels and the eight-lane loop.
  const SnapshotVersions& v = d.versions;
  const SetupKey key = setupKey(d, {v.renderStates, v.stages, v.textures, v.targets, v.shaders, v.pixelConstants},
                                static_cast<uint32_t>(ctx.laneWidth));
  if (keepSetup(ctx.pixelStageKey, key)) return;
  for (int s = 0; s < kRasterStageCount; ++s) ctx.samplers[s] = makeSamplerSetup(d, s);
  prepareTextureStages(ctx);
  ctx.flatShading = d.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  ctx.shaderKills = false;
  ctx.shaderWritesDepth = false;
  if (d.pixelShader) {
    float constants[kPixelShaderConstantCount][4] = {};
    if (d.pixelConstants) std::memcpy(constants, d.pixelConstants, sizeof(constants));
    for (const ShaderConstantDefinition& def : d.pixelShader->definitions) {
      std::memcpy(constants[def.reg], def.value, 16);
    }
    for (auto& c : constants) {
      for (float& v : c) v = clampValue(v, kPixelShaderConstantLimit);
    }
    float bump[kPixelShaderTextureCount][4];
    for (int s = 0; s < kPixelShaderTextureCount; ++s) std::memcpy(bump[s], &d.stageStates[s][D3DTSS_BUMPENVMAT00], 16);
    preparePixelShaderDraw(constants, bump, ctx.samplers, kPixelShaderMaxValue, ctx.shaderDraw);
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
  ctx.wideShaderPixels = d.pixelShader && ctx.colorWrites && wideLanesEnabled();
  // Without colour and with depth and stencil first, the general loop would
  // only test and write depth and stencil: the shorter loop does just that.
  ctx.depthStencilOnly = !ctx.colorWrites && !ctx.lateDepth && depthStencilOnlyFits(ctx);
  ctx.combinePixels = combineDrawFits(ctx);
}

namespace {

// What prepareTrianglePlanes sets but the planes' values: t, first, flatCount
// and affine.
void prepareTriangleShape(const DrawContext& ctx, const SetupTriangle& t, TrianglePlanes& p) {
  p.t = &t;
  p.first = ctx.flatShading ? kAttrTexture : 0;
  p.affine = t.invW[0] == 1.0f && t.invW[1] == 1.0f && t.invW[2] == 1.0f;
  // The attributes are listed in rising order, so the flat ones come first.
  p.flatCount = 0;
  while (p.flatCount < ctx.shadedAttributeCount && ctx.shadedAttributes[p.flatCount] < p.first) ++p.flatCount;
}

}  // namespace

void prepareTrianglePlanes(const DrawContext& ctx, const SetupTriangle& t, TrianglePlanes& p) {
  const uint32_t n = ctx.attrCount;
  const float* a0 = &ctx.attributes[static_cast<size_t>(t.vertex[0]) * n];
  const float* a1 = &ctx.attributes[static_cast<size_t>(t.vertex[1]) * n];
  const float* a2 = &ctx.attributes[static_cast<size_t>(t.vertex[2]) * n];
  prepareTriangleShape(ctx, t, p);
  if (ctx.flatShading) {
    std::memcpy(p.base, &ctx.attributes[static_cast<size_t>(t.flatVertex) * n], sizeof(float) * kAttrTexture);
  }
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
// plain (no shader, no test after shading, plain stages and write), the
// same shading two quads at a time in eight lanes, and pixel-shader draws two
// quads at a time, and the glow's combine pass (screen_quad_combine.h). They
// give the same pixels. All walk a triangle the same way (walkQuadRows).
enum class QuadPath { kGeneral, kPlain, kPlainPairs, kShaderPairs, kCombinePairs };

// The plain loop's work on a quad whose depth and stencil passed in mask.
void shadePlainQuad(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t mask, Lanes l1, Lanes l2) {
  Lanes attr[kMaxAttributes];
  interpolate(ctx, p, l1, l2, attr);
  QuadColor color;
  runPlainTextureStages(ctx, attr, color);
  writePlainQuadColor(ctx, qx, qy, mask, color);
}

// The eight-lane loops' pair of quads at (qx, qy) (lanes 0-3) and (qx + 2,
// qy) (lanes 4-7), or of two quads anywhere in the triangle (split), mask bit
// i for lane i: depth and stencil in eight lanes where the surface allows,
// then both quads shaded (by the plain texture stages or the pixel shader)
// and written in eight lanes, each lane in shadeQuadAs's arithmetic and order
// of tests. Built once per triangle. Most triangles of a busy scene cover
// one pair or none, so the set-up is kept small: the triangle's constants are
// broadcast from it where a pair reads them, and the attribute planes are
// made when the first pair gets past depth and stencil.
template <QuadPath Path>
struct PairShader {
  const DrawContext& ctx;
  const TrianglePlanes& p;
  const SetupTriangle& t;
  DepthStencil8 depth;
  bool depthPairs;  // depth or stencil tested on a surface depthStencilPair serves
  bool depthQuads;  // tested on another surface: quad by quad
  bool plainWrite;  // colorWriteIsPlain: the pair writers serve the draw
  // A shader draw that tests depth after shading (for its alpha test or
  // texkill), without stencil and with depth the shader leaves alone: a lane
  // whose depth test fails before shading fails after it too (nothing else
  // writes its pixel in between) and writes nothing, so it is dropped first
  // by `probe`, the test without its write, and a pair left with no lane
  // skips the shader.
  bool earlyReject;
  DepthStencil8 probe;
  bool planesMade = false;
  float invW10, invW20;  // 1/w's differences to vertex 0
  // The shaded attributes' planes in ctx.shadedAttributes's order; only the
  // first shadedAttributeCount entries (and of d1, d2 those past flatCount)
  // are set and read. Kept as floats and broadcast where a pair reads them.
  float base[kMaxAttributes], d1[kMaxAttributes], d2[kMaxAttributes];

  // planes holds prepareTriangleShape's fields: the planes' values come
  // straight from the vertices here, in prepareTrianglePlanes's arithmetic.
  KRO_AVX2 PairShader(const DrawContext& c, const TrianglePlanes& planes)
      : ctx(c), p(planes), t(*planes.t), depth(makeDepthStencil8(c.merger, planes.t->counterClockwise)) {
    const bool tested = c.merger.depthTest || c.merger.stencil;
    depthPairs = tested && depthStencilOnlyFits(c);
    depthQuads = tested && !depthPairs;
    plainWrite = Path == QuadPath::kPlainPairs || colorWriteIsPlain(c);
    const MergerSetup& m = c.merger;
    earlyReject = Path == QuadPath::kShaderPairs && c.lateDepth && !c.shaderWritesDepth && m.depthTest && !m.stencil &&
                  depthPairs;
    if (earlyReject) {
      probe = depth;
      probe.depthWrite = false;
    }
  }

  KRO_AVX2 void makePlanes() {
    planesMade = true;
    invW10 = t.invW[1] - t.invW[0];
    invW20 = t.invW[2] - t.invW[0];
    const uint32_t n = ctx.attrCount;
    const float* a0 = &ctx.attributes[static_cast<size_t>(t.vertex[0]) * n];
    const float* a1 = &ctx.attributes[static_cast<size_t>(t.vertex[1]) * n];
    const float* a2 = &ctx.attributes[static_cast<size_t>(t.vertex[2]) * n];
    const float* flat = &ctx.attributes[static_cast<size_t>(t.flatVertex) * n];
    for (uint32_t i = 0; i < ctx.shadedAttributeCount; ++i) {
      const uint32_t k = ctx.shadedAttributes[i];
      if (i < p.flatCount) {
        base[i] = flat[k];
        continue;
      }
      base[i] = a0[k];
      d1[i] = a1[k] - a0[k];
      d2[i] = a2[k] - a0[k];
    }
  }

  // interpolate() over the pair's lanes.
  KRO_AVX2 void interpolate(WideLanes l1, WideLanes l2, WideLanes* attr) const {
    WideLanes p1 = l1, p2 = l2;
    if (!p.affine) perspectiveWeights(t, invW10, invW20, l1, l2, p1, p2);
    const uint8_t* const shaded = ctx.shadedAttributes;
    const uint32_t count = ctx.shadedAttributeCount;
    uint32_t i = 0;
    for (; i < p.flatCount; ++i) attr[shaded[i]] = wideSplat(base[i]);
    for (; i < count; ++i) {
      const WideLanes along1 = _mm256_mul_ps(p1, wideSplat(d1[i]));
      const WideLanes along2 = _mm256_mul_ps(p2, wideSplat(d2[i]));
      attr[shaded[i]] = _mm256_add_ps(_mm256_add_ps(wideSplat(base[i]), along1), along2);
    }
  }

  KRO_AVX2 void pair(int qx, int qy, uint32_t mask) { shadePair(qx, qy, qx + 2, qy, mask); }

  KRO_AVX2 void split(int qxA, int qyA, int qxB, int qyB, uint32_t mask) {
    shadePair(qxA, qyA, qxB, qyB, mask);
  }

  // The quads at (qxA, qyA) (lanes 0-3) and (qxB, qyB) (lanes 4-7). Inlined
  // into pair and split: pair's quads are known to lie side by side, and
  // neither pays a second call.
  KRO_AVX2 __attribute__((always_inline)) void shadePair(int qxA, int qyA, int qxB, int qyB, uint32_t mask) {
    const bool sideBySide = qyB == qyA && qxB == qxA + 2;
    WideLanes l1, l2;
    pairBarycentrics(t, qxA, qyA, qxB, qyB, l1, l2);
    // The plain loop's draws test nothing after shading (lateDepth is off).
    const bool late = Path == QuadPath::kShaderPairs && ctx.lateDepth;
    const bool tested = depthPairs || depthQuads;
    WideLanes z = _mm256_setzero_ps();
    if (tested || late) {
      const WideLanes along1 = _mm256_mul_ps(l1, wideSplat(t.dz1)), along2 = _mm256_mul_ps(l2, wideSplat(t.dz2));
      z = _mm256_add_ps(_mm256_add_ps(wideSplat(t.z0), along1), along2);
    }
    if (tested && !late) mask = depthStencil(depth, qxA, qyA, qxB, qyB, sideBySide, mask, z);
    if (earlyReject) mask = depthStencil(probe, qxA, qyA, qxB, qyB, sideBySide, mask, z);
    if (mask == 0) return;
    uint32_t maskA = mask & 0xFu, maskB = mask >> 4;
    WideLanes w1 = l1, w2 = l2;
    fillEmptyQuad(maskA, maskB, w1, w2);
    if (!planesMade) makePlanes();
    WideLanes attr[kMaxAttributes];
    interpolate(w1, w2, attr);
    // The pair's colour stays where the shader or the stages leave it: a
    // copy of the record was read back across its halves' stores.
    PixelShaderPair shaded;
    const PairColor& color = shaded.result;
    if constexpr (Path == QuadPath::kPlainPairs) {
      runPlainTextureStagesPair(ctx, attr, shaded.result);
    } else {
      mask &= shade(attr, shaded, z);
      if (late && tested) mask = depthStencil(depth, qxA, qyA, qxB, qyB, sideBySide, mask, z);
      if (mask == 0) return;
      maskA = mask & 0xFu;
      maskB = mask >> 4;
    }
    if (!plainWrite) {
      QuadColor a, b;
      splitPair(color, a, b);
      if (maskA) writeQuadColor(ctx, qxA, qyA, maskA, a);
      if (maskB) writeQuadColor(ctx, qxB, qyB, maskB, b);
    } else if (sideBySide) {
      writePlainPairColor(ctx, qxA, qyA, maskA, maskB, color);
    } else {
      writePlainSplitPairColor(ctx, qxA, qyA, qxB, qyB, maskA, maskB, color);
    }
  }

  // Depth and stencil of the pair's lanes in mask at depths z, by the states
  // d where the pair walk serves the surface; the lanes that pass.
  KRO_AVX2 uint32_t depthStencil(const DepthStencil8& d, int qxA, int qyA, int qxB, int qyB, bool sideBySide,
                                 uint32_t mask, WideLanes z) const {
    if (depthPairs) {
      return sideBySide ? depthStencilPair(ctx, d, qxA, qyA, mask, z)
                        : depthStencilSplitPair(ctx, d, qxA, qyA, qxB, qyB, mask, z);
    }
    const bool ccw = p.t->counterClockwise;
    const uint32_t a = mask & 0xFu, b = mask >> 4;
    return (a ? depthStencilQuad(ctx, ccw, qxA, qyA, a, lowHalf(z)) : 0u) |
           (b ? depthStencilQuad(ctx, ccw, qxB, qyB, b, highHalf(z)) << 4 : 0u);
  }

  // The pixel shader over the pair: its colour into q.result, the depth it
  // writes into z, and the lanes that neither texkill nor the alpha test drop.
  KRO_AVX2 uint32_t shade(const WideLanes* attr, PixelShaderPair& q, WideLanes& z) const {
    pointShaderInputs(ctx, attr, q);
    runPixelShaderPair(*ctx.draw->pixelShader, ctx.shaderDraw, q);
    if (q.depthWritten) z = q.depth;
    const uint32_t kept = ~static_cast<uint32_t>(q.killed) & 0xFFu;
    return ctx.merger.alphaTest ? kept & alphaTestPair(ctx, q.result.c[3]) : kept;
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

  void pair(int qx, int qy, uint32_t mask) const { split(qx, qy, qx + 2, qy, mask); }

  void split(int qxA, int qyA, int qxB, int qyB, uint32_t mask) const {
    if (mask & 0xFu) shadeQuadAs<Path>(ctx, p, qxA, qyA, mask & 0xFu);
    if (mask >> 4) shadeQuadAs<Path>(ctx, p, qxB, qyB, mask >> 4);
  }
};

// A row's pixels [lo, hi] inside a triangle and the walked rectangle; none
// when lo > hi.
struct RowSpan {
  int lo, hi;
};

// n / d rounded down, for d > 0.
inline int64_t floorDivide(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// The pixels of row y inside t and [minX, maxX]. A pixel x is inside an edge
// when a * x + m >= 0 (a = edgeA, m = edgeB * y + edgeC): from x =
// ceil(-m / a) on for a rising edge, up to x = floor(m / -a) for a falling
// one, everywhere or nowhere for a flat one. The same integers the pixel
// tests use, so the span holds exactly the pixels they find inside. An edge
// that holds the run's end found so far moves it no further: only the others
// pay a division. Bounds far outside the rectangle stay just outside it, so
// the test at an end is a pixel test's product.
inline RowSpan rowSpan(const SetupTriangle& t, int y, int minX, int maxX) {
  int64_t lo = minX, hi = maxX;
  for (int e = 0; e < 3; ++e) {
    const int64_t a = t.edgeA[e], m = t.edgeB[e] * y + t.edgeC[e];
    if (a > 0) {
      if (a * lo + m < 0) lo = std::min<int64_t>(-floorDivide(m, a), maxX + 1);
    } else if (a < 0) {
      if (a * hi + m < 0) hi = std::max<int64_t>(floorDivide(m, -a), minX - 1);
    } else if (m < 0) {
      return RowSpan{maxX + 1, minX - 1};
    }
  }
  return RowSpan{static_cast<int>(lo), static_cast<int>(hi)};
}

// Walks t's pixels inside [minX, maxX] x [minY, maxY] (inclusive) one quad
// row at a time: the row's two pixel runs come from the edges once, so empty
// quads are never visited and the quads between the runs' ends need no edge
// test of their own. The row goes to shader.pair as pairs of quads side by
// side (lanes as PairShader orders them), with the lanes inside the
// triangle and the rectangle. A quad left alone at a run's end goes with the
// next one alone to shader.split (first quad in lanes 0-3), or, if none
// comes, to shader.pair with no lane of its second quad. Every covered pixel
// is visited once: within a triangle the order does not change a pixel.
template <typename Shader>
void walkQuadRows(const SetupTriangle& t, int minX, int minY, int maxX, int maxY, Shader& shader) {
  const RowSpan none = {maxX + 1, minX - 1};
  struct Alone {
    int qx, qy;
    uint32_t mask;  // 0: none waits
  };
  Alone alone = {0, 0, 0};
  for (int qy = minY & ~1; qy <= maxY; qy += 2) {
    const RowSpan top = qy >= minY ? rowSpan(t, qy, minX, maxX) : none;
    const RowSpan bottom = qy + 1 <= maxY ? rowSpan(t, qy + 1, minX, maxX) : none;
    const int first = std::min(top.lo, bottom.lo), last = std::max(top.hi, bottom.hi);
    if (first > last) continue;
    // Lanes 0, 1 (and 4, 5) lie on the top row, 2, 3 (6, 7) on the bottom one.
    const LaneInts lo = _mm_setr_epi32(top.lo, top.lo, bottom.lo, bottom.lo);
    const LaneInts hi = _mm_setr_epi32(top.hi, top.hi, bottom.hi, bottom.hi);
    const LaneInts columns = _mm_setr_epi32(0, 1, 0, 1), nextQuad = _mm_set1_epi32(2);
    for (int qx = first & ~1; qx <= last; qx += 4) {
      const LaneInts a = _mm_add_epi32(_mm_set1_epi32(qx), columns), b = _mm_add_epi32(a, nextQuad);
      const LaneInts outA = _mm_or_si128(_mm_cmpgt_epi32(lo, a), _mm_cmpgt_epi32(a, hi));
      const LaneInts outB = _mm_or_si128(_mm_cmpgt_epi32(lo, b), _mm_cmpgt_epi32(b, hi));
      const uint32_t outside = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(outA))) |
                               static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(outB))) << 4;
      const uint32_t mask = ~outside & 0xFFu;
      const uint32_t maskA = mask & 0xFu, maskB = mask >> 4;
      if (maskA && maskB) {
        shader.pair(qx, qy, mask);
      } else if (mask) {
        // A quad alone (at a run's end) waits for the next one, in this row or
        // a later one, to fill a pair with.
        const int x = maskA ? qx : qx + 2;
        const uint32_t quadMask = maskA ? maskA : maskB;
        if (alone.mask) {
          shader.split(alone.qx, alone.qy, x, qy, alone.mask | quadMask << 4);
          alone.mask = 0;
        } else {
          alone = Alone{x, qy, quadMask};
        }
      }
    }
  }
  if (alone.mask) shader.pair(alone.qx, alone.qy, alone.mask);
}

template <QuadPath Path>
void rasterizeTriangleAs(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  const int minX = std::max(t.minX, x1), maxX = std::min(t.maxX, x2 - 1);
  const int minY = std::max(t.minY, y1), maxY = std::min(t.maxY, y2 - 1);
  if (minX > maxX || minY > maxY) return;
  TrianglePlanes planes;
  if constexpr (Path == QuadPath::kCombinePairs) {
    CombinePairs shader(ctx, t);
    walkQuadRows(t, minX, minY, maxX, maxY, shader);
  } else if constexpr (Path == QuadPath::kPlainPairs || Path == QuadPath::kShaderPairs) {
    prepareTriangleShape(ctx, t, planes);
    PairShader<Path> shader(ctx, planes);
    walkQuadRows(t, minX, minY, maxX, maxY, shader);
  } else {
    prepareTrianglePlanes(ctx, t, planes);
    QuadShader<Path> shader{ctx, planes};
    walkQuadRows(t, minX, minY, maxX, maxY, shader);
  }
}

}  // namespace

void shadeQuad(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t mask) {
  shadeQuadAs<QuadPath::kGeneral>(ctx, p, qx, qy, mask);
}

void rasterizeTriangle(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  if (ctx.combinePixels) {
    rasterizeTriangleAs<QuadPath::kCombinePairs>(ctx, t, x1, y1, x2, y2);
  } else if (ctx.widePlainPixels) {
    rasterizeTriangleAs<QuadPath::kPlainPairs>(ctx, t, x1, y1, x2, y2);
  } else if (ctx.wideShaderPixels) {
    rasterizeTriangleAs<QuadPath::kShaderPairs>(ctx, t, x1, y1, x2, y2);
  } else if (ctx.plainPixels) {
    rasterizeTriangleAs<QuadPath::kPlain>(ctx, t, x1, y1, x2, y2);
  } else {
    rasterizeTriangleAs<QuadPath::kGeneral>(ctx, t, x1, y1, x2, y2);
  }
}

}  // namespace kro
