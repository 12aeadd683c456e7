// The fixed-function texture stages: each stage combines its arguments
// (texture, diffuse, specular, current, texture factor, temp) with its colour
// and alpha operations, for the four pixels of a quad.
#pragma once

#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {

// Resolves the stages of the draw into ctx.stages and ctx.stageCount.
void prepareTextureStages(DrawContext& ctx);

// attr[k] holds attribute k of the quad's four pixels; out receives their colours.
void runTextureStages(const DrawContext& ctx, const Lanes* attr, QuadColor& out);

// True when every stage of the draw is a plain one: select, modulate (1x, 2x,
// 4x) or add of the diffuse, current, texture or factor colours without
// modifiers, into current, and no specular is added. Most of the engine's
// draws are; runPlainTextureStages does them with less bookkeeping.
bool textureStagesArePlain(const DrawContext& ctx);

// runTextureStages for a draw whose stages are plain: the same colours.
void runPlainTextureStages(const DrawContext& ctx, const Lanes* attr, QuadColor& out);

// runPlainTextureStages for two quads side by side: the same colours.
KRO_AVX2 void runPlainTextureStagesPair(const DrawContext& ctx, const WideLanes* attr, PairColor& out);

}  // namespace kro
