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

// Whether some pixel of [x1, x2] x [y1, y2] (inclusive) may be inside t: for
// each edge, its value at the rectangle's corner that lies furthest inside.
// The corners are pixel positions, where the pixel stage tests too, so a
// rectangle this rejects holds no covered pixel.
inline bool mayCover(const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  for (int e = 0; e < 3; ++e) {
    const int64_t x = t.edgeA[e] >= 0 ? x2 : x1, y = t.edgeB[e] >= 0 ? y2 : y1;
    if (t.edgeA[e] * x + t.edgeB[e] * y + t.edgeC[e] < 0) return false;
  }
  return true;
}

// Whether every pixel of the rectangle is inside t: each edge's value at the
// corner that lies furthest outside is not negative.
inline bool coversAll(const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  for (int e = 0; e < 3; ++e) {
    const int64_t x = t.edgeA[e] >= 0 ? x1 : x2, y = t.edgeB[e] >= 0 ? y1 : y2;
    if (t.edgeA[e] * x + t.edgeB[e] * y + t.edgeC[e] < 0) return false;
  }
  return true;
}

}  // namespace kro
