// Drawing many small draws as one batch over the tile pool: the draw queue
// collects them, rasterDrawBatch draws them.
#pragma once

#include <cstddef>

#include "platform/d3d9/raster/raster.h"

namespace kro {

// Whether the draw may go into a batch: not too many primitives, no lines.
bool rasterBatchFits(const DrawSnapshot& draw);

// Draws `count` snapshots in order, as rasterDraw on each in turn would, with
// the work of all of them spread over the pool. The snapshots must not draw
// into a surface that another of them reads.
void rasterDrawBatch(const DrawSnapshot* const* draws, size_t count);

}  // namespace kro
