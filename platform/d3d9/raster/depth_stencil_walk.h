// The depth-stencil walk: rasterises the triangles of a draw that writes no
// colour and tests depth or stencil on a 24/8 surface (shadow volumes, depth
// passes), with no attributes and rows of four pixels. Used by rasterDraw when
// ctx.depthStencilOnly; its words equal the pixel stage's general loop.
#pragma once

#include "platform/d3d9/raster/pipeline.h"

namespace kro {

// Rasterises t inside the pixel rectangle [x1, x2) x [y1, y2), whose corners
// are multiples of 8.
void rasterizeDepthStencilTriangle(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2);

}  // namespace kro
