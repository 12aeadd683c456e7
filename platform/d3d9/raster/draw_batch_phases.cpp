// rasterDrawBatch: many small draws as one run of phases over the thread pool.
// Each draw is prepared, transformed, set up and binned by one job with a
// context of its own; then each tile row gathers the draws' triangles into its
// tiles in draw order, and each tile draws its bin in that order. Every pixel
// sees the same triangles in the same order as when the draws are made one at
// a time, so the picture is the same.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/d3d9/raster/depth_stencil_walk.h"
#include "platform/d3d9/raster/draw_batch.h"
#include "platform/d3d9/raster/draw_work.h"
#include "platform/d3d9/raster/pixel_stage.h"
#include "platform/d3d9/raster/tile_pool.h"

namespace kro {
namespace {

// Draws of up to this many primitives go into batches; larger ones, and
// lines, are drawn alone with their own work spread over the pool.
constexpr uint32_t kBatchPrimitives = 512;
// A batch's tiles are 32 x 32 pixels.
constexpr int kBatchTileShift = 5;

// A tile a triangle of a draw may cover.
struct RowCell {
  uint32_t triangle;  // among the draw's set-up triangles
  int32_t row;        // tile row, from the draw's first
  int32_t column;     // tile column
};

// One draw of the batch, with the tiles its triangles may cover listed by
// tile row, each row in triangle order: a row's job then reads only the
// triangles that touch it.
struct BatchDraw {
  DrawWork work;
  bool ready = false;  // it has triangles in some tile
  int firstRow = 0;    // the first tile row its triangles touch
  std::vector<uint32_t> rowStarts;  // per row from firstRow, and one past the last: start in rowCells
  std::vector<RowCell> rowCells;
  std::vector<RowCell> cells;  // in triangle order, before sorting by row
};

// One triangle of a batch: the draw it belongs to and its place among that
// draw's set-up triangles.
struct BatchTriangle {
  uint32_t draw;
  uint32_t triangle;
};

enum class BatchStep { kPrepare, kBins, kTiles };

struct BatchWork {
  std::vector<std::unique_ptr<BatchDraw>> draws;  // by place in the batch, kept from batch to batch
  const DrawSnapshot* const* snapshots = nullptr;
  size_t count = 0;
  BatchStep step = BatchStep::kPrepare;
  int tilesX = 0, tilesY = 0;
  std::vector<std::vector<BatchTriangle>> bins;
  std::vector<uint32_t> busyTiles;
};

BatchWork& batchWork() {
  static BatchWork b;
  return b;
}

// Lists the tiles the draw's set-up triangles may cover, by tile row (a
// stable counting sort keeps triangle order within each row).
void listTilesByRow(BatchDraw& bd) {
  const TriangleChunk& c = bd.work.chunks[0];
  const int shift = kBatchTileShift;
  bd.firstRow = c.minY >> shift;
  const size_t rows = static_cast<size_t>((c.maxY >> shift) - bd.firstRow + 1);
  bd.cells.clear();
  for (uint32_t i = 0; i < c.triangles.size(); ++i) {
    const SetupTriangle& t = c.triangles[i];
    for (int ty = t.minY >> shift; ty <= (t.maxY >> shift); ++ty) {
      const int32_t row = ty - bd.firstRow;
      binTriangleRow(t, ty, shift, [&](int tx) { bd.cells.push_back({i, row, tx}); });
    }
  }
  bd.rowStarts.assign(rows + 1, 0);
  for (const RowCell& cell : bd.cells) ++bd.rowStarts[static_cast<size_t>(cell.row) + 1];
  for (size_t r = 0; r < rows; ++r) bd.rowStarts[r + 1] += bd.rowStarts[r];
  bd.rowCells.resize(bd.cells.size());
  // rowStarts[r] walks through row r as it fills, ending where row r + 1
  // starts; shifting back by one row restores the starts.
  for (const RowCell& cell : bd.cells) bd.rowCells[bd.rowStarts[static_cast<size_t>(cell.row)]++] = cell;
  for (size_t r = rows; r > 0; --r) bd.rowStarts[r] = bd.rowStarts[r - 1];
  bd.rowStarts[0] = 0;
  bd.ready = !bd.cells.empty();
}

// Prepares, transforms, sets up and bins one draw of the batch on this thread.
void prepareBatchDraw(void* arg, size_t index) {
  BatchWork& b = *static_cast<BatchWork*>(arg);
  BatchDraw& bd = *b.draws[index];
  DrawWork& w = bd.work;
  bd.ready = false;
  if (prepareDraw(w, *b.snapshots[index]) != Prepared::kReady) return;
  // The vertices go in the runs a draw of its own gives its jobs: the vertex
  // stage's lanes then hold the same vertices, so they come out the same.
  for (size_t job = 0; job * w.vertexJob < w.sourceVertices.size(); ++job) transformJob(&w, job);
  if (w.chunks.empty()) w.chunks.resize(1);
  w.chunkCount = 1;
  w.chunks[0].firstPrimitive = 0;
  w.chunks[0].primitiveCount = w.primitives;
  setupJob(&w, 0);
  clipDeferred(w);
  if (!w.chunks[0].triangles.empty()) listTilesByRow(bd);
}

// Gathers the batch's triangles that touch tile row `index` into its tiles, in
// draw order.
void binBatchRow(void* arg, size_t index) {
  BatchWork& b = *static_cast<BatchWork*>(arg);
  const int ty = static_cast<int>(index);
  std::vector<BatchTriangle>* const row = &b.bins[static_cast<size_t>(ty) * b.tilesX];
  for (int tx = 0; tx < b.tilesX; ++tx) row[tx].clear();
  for (size_t d = 0; d < b.count; ++d) {
    const BatchDraw& bd = *b.draws[d];
    if (!bd.ready || ty < bd.firstRow) continue;
    const size_t r = static_cast<size_t>(ty - bd.firstRow);
    if (r + 1 >= bd.rowStarts.size()) continue;
    for (uint32_t k = bd.rowStarts[r]; k < bd.rowStarts[r + 1]; ++k) {
      const RowCell& cell = bd.rowCells[k];
      row[cell.column].push_back({static_cast<uint32_t>(d), cell.triangle});
    }
  }
}

void renderBatchTile(void* arg, size_t index) {
  const BatchWork& b = *static_cast<const BatchWork*>(arg);
  const uint32_t tile = b.busyTiles[index];
  const int size = 1 << kBatchTileShift;
  const int x1 = static_cast<int>(tile % static_cast<uint32_t>(b.tilesX)) * size;
  const int y1 = static_cast<int>(tile / static_cast<uint32_t>(b.tilesX)) * size;
  for (const BatchTriangle& e : b.bins[tile]) {
    const DrawWork& w = b.draws[e.draw]->work;
    const SetupTriangle& t = w.chunks[0].triangles[e.triangle];
    if (w.ctx.depthStencilOnly) {
      rasterizeDepthStencilTriangle(w.ctx, t, x1, y1, x1 + size, y1 + size);
    } else {
      rasterizeTriangle(w.ctx, t, x1, y1, x1 + size, y1 + size);
    }
  }
}

TilePhase nextBatchPhase(void* arg) {
  BatchWork& b = *static_cast<BatchWork*>(arg);
  if (b.step == BatchStep::kPrepare) {
    // The tiles cover every draw's drawing rectangle.
    int width = 0, height = 0;
    for (size_t d = 0; d < b.count; ++d) {
      const BatchDraw& bd = *b.draws[d];
      if (!bd.ready) continue;
      width = std::max(width, bd.work.ctx.clipX2);
      height = std::max(height, bd.work.ctx.clipY2);
    }
    if (width == 0) return {0, nullptr};
    const int size = 1 << kBatchTileShift;
    b.tilesX = (width + size - 1) >> kBatchTileShift;
    b.tilesY = (height + size - 1) >> kBatchTileShift;
    const size_t tiles = static_cast<size_t>(b.tilesX) * static_cast<size_t>(b.tilesY);
    if (b.bins.size() < tiles) b.bins.resize(tiles);
    b.step = BatchStep::kBins;
    return {static_cast<size_t>(b.tilesY), binBatchRow};
  }
  if (b.step == BatchStep::kBins) {
    b.busyTiles.clear();
    const size_t tiles = static_cast<size_t>(b.tilesX) * static_cast<size_t>(b.tilesY);
    for (size_t tile = 0; tile < tiles; ++tile) {
      if (!b.bins[tile].empty()) b.busyTiles.push_back(static_cast<uint32_t>(tile));
    }
    // Jobs are taken in order: the tiles with the most triangles go first, so
    // the run does not end on one thread drawing a crowded tile while the
    // others wait. Tiles do not overlap, so their order changes no pixel.
    std::stable_sort(b.busyTiles.begin(), b.busyTiles.end(),
                     [&](uint32_t x, uint32_t y) { return b.bins[x].size() > b.bins[y].size(); });
    b.step = BatchStep::kTiles;
    return {b.busyTiles.size(), renderBatchTile};
  }
  return {0, nullptr};
}

}  // namespace

bool rasterBatchFits(const DrawSnapshot& d) {
  return d.primitiveCount <= kBatchPrimitives && d.primitiveType != D3DPT_LINELIST &&
         d.primitiveType != D3DPT_LINESTRIP;
}

void rasterDrawBatch(const DrawSnapshot* const* draws, size_t count) {
  BatchWork& b = batchWork();
  if (count == 0) return;
  while (b.draws.size() < count) b.draws.push_back(std::make_unique<BatchDraw>());
  b.snapshots = draws;
  b.count = count;
  b.step = BatchStep::kPrepare;
  runTilePhases({count, prepareBatchDraw}, nextBatchPhase, &b);
}

}  // namespace kro
