// The work record of one draw and the steps that fill it (preparation, vertex
// stage, set-up), shared by a draw made alone (draw.cpp) and by the draws of a
// batch (draw_batch_phases.cpp), and the tile test both bin triangles with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/primitive_setup.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/setup_key.h"
#include "platform/d3d9/raster/vertex_input.h"

namespace kro {

// A triangle that needs clipping, left for one thread: it goes before
// triangles[position] of its chunk.
struct DeferredTriangle {
  size_t position;
  uint32_t a, b, c, flat;
};

// The set-up triangles of a run of primitives in primitive order, and for
// each tile the ones that touch it.
struct TriangleChunk {
  uint32_t firstPrimitive = 0;
  uint32_t primitiveCount = 0;
  // The triangles' bounding-box pixels summed, and the rectangle around them.
  int64_t pixels = 0;
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::vector<SetupTriangle> triangles;
  std::vector<DeferredTriangle> deferred;
  std::vector<std::vector<uint32_t>> bins;  // cleared only over the draw's tiles
};

// The phase of a draw the pool is running.
enum class DrawStep { kTransform, kSetup, kBands, kBins, kTiles };

struct DrawWork {
  DrawContext ctx;
  DrawStep step = DrawStep::kTransform;
  uint32_t primitives = 0;  // primitives the draw takes
  VertexInputLayout layout;
  SetupKey layoutKey;  // what layout was made from
  std::vector<uint32_t> sourceVertices;     // vertex numbers to transform
  std::vector<uint32_t> primitiveVertices;  // per primitive vertex: index into the transformed ones
  std::vector<TriangleChunk> chunks;
  uint32_t chunkCount = 0;
  std::vector<SetupTriangle> scratch;
  std::vector<uint32_t> busyTiles;
  uint32_t primitiveType = 0;
  size_t vertexJob = 0;  // vertices a transform job takes, chosen by prepareDraw
  uint32_t primitiveChunk = 0;
  int tileShift = 0;
  int tilesX = 0;
  size_t tiles = 0;
  int tileX1 = 0, tileY1 = 0, tileX2 = 0, tileY2 = 0;  // tiles the draw's triangles touch, inclusive
  // The rectangle an unbinned draw is walked over, even corners, cut into
  // bands of bandRows rows (even) from bandY1.
  int bandX1 = 0, bandY1 = 0, bandX2 = 0, bandY2 = 0;
  int bandRows = 0;
};

// What preparing a draw found: the snapshot refused, nothing to draw though
// the draw is good, or a draw ready to run.
enum class Prepared { kRefused, kEmpty, kReady };

// Everything before the vertex stage: the layout, the primitives the indices
// allow, the targets, the pixel and vertex stages' set-ups and the gathered
// vertices.
Prepared prepareDraw(DrawWork& w, const DrawSnapshot& d);

// The vertex stage and projection over vertex job `index` of a DrawWork.
void transformJob(void* arg, size_t index);

// Sets up chunk `index` of a DrawWork; triangles that need clipping are left
// for clipDeferred.
void setupJob(void* arg, size_t index);

// Clips the deferred triangles in primitive order (clipping adds vertices, so
// on one thread) and puts what remains in place.
void clipDeferred(DrawWork& w);

// Calls push(tx) for each tile of tile row ty (tiles of 1 << shift pixels)
// that t may cover, left to right. A tile its bounding box overlaps but no
// pixel of it lies in is left out: long thin and diagonal triangles would
// otherwise be walked over empty tiles.
template <typename Push>
inline void binTriangleRow(const SetupTriangle& t, int ty, int shift, Push push) {
  const int size = 1 << shift;
  const int y1 = std::max(t.minY, ty << shift), y2 = std::min(t.maxY, (ty << shift) + size - 1);
  for (int tx = t.minX >> shift; tx <= (t.maxX >> shift); ++tx) {
    const int x1 = std::max(t.minX, tx << shift), x2 = std::min(t.maxX, (tx << shift) + size - 1);
    if (mayCover(t, x1, y1, x2, y2)) push(tx);
  }
}

}  // namespace kro
