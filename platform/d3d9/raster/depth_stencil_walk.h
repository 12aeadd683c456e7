// The depth-stencil walk: rasterises the triangles of a draw that writes no
// colour and tests depth or stencil on a 24/8 surface (shadow volumes, depth
// passes), with no attributes and rows of four pixels. Used by rasterDraw when
// ctx.depthStencilOnly; its words equal the pixel stage's general loop.
#pragma once

#include "platform/d3d9/raster/pipeline.h"

namespace kro {

// The side of the walk's blocks, in pixels; blocks lie on multiples of it.
constexpr int kWalkBlockSize = 8;

// A block of a triangle to walk: its column bx, the pixels [cx1, cx2] x
// [cy1, cy2] of it inside the triangle's rectangle, and whether the triangle
// covers them all (then no edge is tested).
struct WalkBlock {
  int bx, cx1, cy1, cx2, cy2;
  bool covered;
};

// The walk of a triangle's blocks eight lanes wide, for processors with AVX2.
void walkBlocksEight(const DrawContext& ctx, const SetupTriangle& t, const WalkBlock* blocks, int count);

// The lanes the depth-stencil walk uses: 8 where the processor has AVX2 and
// the limit allows, else 4. rasterDraw reads it into ctx.laneWidth per draw.
int rasterLaneWidth();

// Rasterises t inside the pixel rectangle [x1, x2) x [y1, y2), ctx.laneWidth
// lanes at a time.
void rasterizeDepthStencilTriangle(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2);

}  // namespace kro
