// The fixed-function texture stages: each stage combines its arguments
// (texture, diffuse, specular, current, texture factor, temp) with its colour
// and alpha operations, for the four pixels of a quad.
#pragma once

#include "platform/d3d9/raster/pipeline.h"

namespace kro {

// Resolves the stages of the draw into ctx.stages and ctx.stageCount.
void prepareTextureStages(DrawContext& ctx);

// attr[k] holds attribute k of the quad's four pixels; out receives their colours.
void runTextureStages(const DrawContext& ctx, const Lanes* attr, QuadColor& out);

}  // namespace kro
