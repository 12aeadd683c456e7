// The output merger: alpha test, depth and stencil tests with their writes
// (two-sided stencil included), blending and the colour write mask.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/depth_stencil_lanes.h"
#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/simd.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {

// Resolves the merger's states for the draw into ctx.
void prepareOutputMerger(DrawContext& ctx);

bool alphaTestPasses(const DrawContext& ctx, float alpha);

// alphaTestPasses over a pair's eight lanes: bit i set where lane i passes.
KRO_AVX2 uint32_t alphaTestPair(const DrawContext& ctx, WideLanes alpha);

// The depth and stencil tests of the lanes in mask of the quad at even (qx, qy)
// at depths z, with the stencil and depth writes they cause. Returns the lanes
// that go on to blending.
uint32_t depthStencilQuad(const DrawContext& ctx, bool counterClockwise, int qx, int qy, uint32_t mask, Lanes z);

// depthStencilQuad over the quads at (qx, qy) (lanes 0-3) and (qx + 2, qy)
// (lanes 4-7) at depths z, for a surface depthStencilOnlyFits serves, with d
// the states of the triangle's side. mask has bit i for lane i; returns the
// lanes that go on to blending. The same words and lanes as two quads.
KRO_AVX2 uint32_t depthStencilPair(const DrawContext& ctx, const DepthStencil8& d, int qx, int qy, uint32_t mask,
                                   WideLanes z);

// depthStencilPair for quads that need not lie side by side: (qxA, qyA)
// (lanes 0-3) and (qxB, qyB) (lanes 4-7). The same words and lanes.
KRO_AVX2 uint32_t depthStencilSplitPair(const DrawContext& ctx, const DepthStencil8& d, int qxA, int qyA, int qxB,
                                        int qyB, uint32_t mask, WideLanes z);

// True when the draw's depth-stencil surface holds 24 bits of depth above 8 of
// stencil and the draw tests depth or stencil: the depth-stencil walk serves
// it. Call after prepareOutputMerger.
bool depthStencilOnlyFits(const DrawContext& ctx);

// Blends the colours of the lanes in mask into the quad at even (qx, qy) of the
// render target and writes them.
void writeQuadColor(const DrawContext& ctx, int qx, int qy, uint32_t mask, const QuadColor& color);

// True when the draw writes every channel of a 8-bit-per-channel target,
// without blending or blending by source alpha (SRCALPHA, INVSRCALPHA or ONE,
// ADD): the engine's opaque, translucent and glowing draws.
bool colorWriteIsPlain(const DrawContext& ctx);

// writeQuadColor for a draw whose colour write is plain: the same pixels.
void writePlainQuadColor(const DrawContext& ctx, int qx, int qy, uint32_t mask, const QuadColor& color);

// writePlainQuadColor for the quads at (qx, qy) (lanes 0-3, mask maskA) and
// (qx + 2, qy) (lanes 4-7, mask maskB): the same pixels.
KRO_AVX2 void writePlainPairColor(const DrawContext& ctx, int qx, int qy, uint32_t maskA, uint32_t maskB,
                                  const PairColor& color);

// writePlainPairColor for quads that need not lie side by side: (qxA, qyA)
// (lanes 0-3) and (qxB, qyB) (lanes 4-7). The same pixels.
KRO_AVX2 void writePlainSplitPairColor(const DrawContext& ctx, int qxA, int qyA, int qxB, int qyB, uint32_t maskA,
                                       uint32_t maskB, const PairColor& color);

}  // namespace kro
