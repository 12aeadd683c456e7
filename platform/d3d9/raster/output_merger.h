// The output merger: alpha test, depth and stencil tests with their writes
// (two-sided stencil included), blending and the colour write mask.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"

namespace kro {

// Resolves the merger's states for the draw into ctx.
void prepareOutputMerger(DrawContext& ctx);

bool alphaTestPasses(const DrawContext& ctx, float alpha);

// The depth and stencil tests of pixel (x, y) at depth z, with the stencil and
// depth writes they cause. True when the pixel goes on to blending.
bool depthStencilTest(const DrawContext& ctx, bool counterClockwise, int x, int y, float z);

// Blends color (r, g, b, a) into the render target at (x, y) and writes it.
void writeColor(const DrawContext& ctx, int x, int y, const float color[4]);

}  // namespace kro
