// The pixel stage: walks a set-up triangle's 2 x 2 quads inside a rectangle,
// interpolates depth and attributes, runs the texture stages or the ps.1.4
// machine, and hands covered pixels to the output merger.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"

namespace kro {

// Resolves samplers, texture stages, shader constants and the merger for the
// draw, unless the blocks they come from are those of the last call. Reads
// ctx.laneWidth and the targets prepared for the draw.
void preparePixelStage(DrawContext& ctx);

// Lists the attributes the pixel stage reads; call once ctx.attrCount is known.
void prepareShadedAttributes(DrawContext& ctx);

// A triangle's shaded attributes as planes: the value at vertex 0 and the
// differences to vertices 1 and 2. Attributes below `first` are constant (flat
// shading): the first flatCount of ctx.shadedAttributes. When every vertex has
// 1/w = 1 (screen-space vertices), the perspective-correct weights are the
// barycentric ones exactly, and `affine` lets interpolation skip the division.
struct TrianglePlanes {
  const SetupTriangle* t;
  uint32_t first;
  uint32_t flatCount;
  bool affine;
  float base[kMaxAttributes];
  float d1[kMaxAttributes];
  float d2[kMaxAttributes];
};

void prepareTrianglePlanes(const DrawContext& ctx, const SetupTriangle& t, TrianglePlanes& p);

// Shades the lanes in mask (bit 0 (qx, qy), 1 (qx + 1, qy), 2 (qx, qy + 1),
// 3 (qx + 1, qy + 1)) of the quad at even coordinates (qx, qy).
void shadeQuad(const DrawContext& ctx, const TrianglePlanes& p, int qx, int qy, uint32_t mask);

// Rasterises t inside the pixel rectangle [x1, x2) x [y1, y2), whose corners are even.
void rasterizeTriangle(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2);

}  // namespace kro
