// From transformed vertices to set-up triangles: the viewport mapping, clipping
// against the near and far planes and the guard band, culling by winding, and
// the edge functions with the top-left fill rule.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/raster/pipeline.h"

namespace kro {

// Clip planes of the draw's viewport; call once per draw before projecting.
void prepareClipPlanes(DrawContext& ctx);

// Screen positions and outcodes of vertices [first, last); ctx.screen and
// ctx.outcodes already hold room for them. Ranges that do not overlap may run
// on different threads.
void projectVertices(DrawContext& ctx, size_t first, size_t last);

// Clips, culls and sets up the triangle of vertices a, b, c (in that winding
// order), appending what remains to out. flat names the vertex whose colours
// flat shading uses. Clipping adds vertices to ctx: one thread at a time.
void addTriangle(DrawContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t flat, std::vector<SetupTriangle>& out);

// addTriangle for a triangle that needs no clipping; false, with nothing done,
// when it does. Only reads ctx, so several threads may set up at once.
bool addUnclippedTriangle(const DrawContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t flat,
                          std::vector<SetupTriangle>& out);

// Clips the segment a-b; false when nothing remains. a and b may be replaced
// by new vertices on the clip planes.
bool clipSegment(DrawContext& ctx, uint32_t& a, uint32_t& b);

}  // namespace kro
