// From transformed vertices to set-up triangles: the viewport mapping, clipping
// against the near and far planes and the guard band, culling by winding, and
// the edge functions with the top-left fill rule.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"

namespace kro {

// Clip planes of the draw's viewport; call once per draw before projecting.
void prepareClipPlanes(DrawContext& ctx);

// Screen positions and outcodes of the vertices from index `first` on.
void projectVertices(DrawContext& ctx, size_t first);

// Clips, culls and sets up the triangle of vertices a, b, c (in that winding
// order), appending what remains to ctx.triangles. flat names the vertex whose
// colours flat shading uses.
void addTriangle(DrawContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t flat);

// Clips the segment a-b; false when nothing remains. a and b may be replaced
// by new vertices on the clip planes.
bool clipSegment(DrawContext& ctx, uint32_t& a, uint32_t& b);

}  // namespace kro
