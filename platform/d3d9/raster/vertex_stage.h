// The vertex stage: the fixed-function transform and lighting, or the vs.1.1
// machine, from the bound streams to clip-space positions and attributes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/vertex_input.h"

namespace kro {

// a x b for row-major 4 x 4 matrices, each sum taken from k = 0 up. The
// fixed-function path transforms by (world x view) x projection formed this
// way, so a vs.1.1 pass given the same product reaches the same positions.
void multiplyMatrix(const float a[16], const float b[16], float out[16]);

// Sizes ctx.clipPositions (4 floats a vertex) and ctx.attributes (ctx.attrCount
// a vertex) for `count` vertices, and loads the draw's vertex shader constants
// or works out its fixed-function set-up from `layout`, unless what that reads
// is what the last draw's had.
void prepareVertexStage(DrawContext& ctx, const VertexInputLayout& layout, size_t count);

// Transforms the vertices numbered sourceVertices[first..last) into their
// places in ctx.clipPositions and ctx.attributes, after prepareVertexStage
// with the same layout. Ranges that do not overlap
// may run on different threads.
void transformVertices(DrawContext& ctx, const VertexInputLayout& layout, const uint32_t* sourceVertices, size_t first,
                       size_t last);

}  // namespace kro
