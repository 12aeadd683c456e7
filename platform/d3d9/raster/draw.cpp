// rasterDraw: runs one draw through the vertex stage, primitive assembly and
// setup, then renders it tile by tile, as one run of phases over the thread
// pool; rasterDrawBatch does the same for many small draws at once.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/d3d9/raster/depth_stencil_walk.h"
#include "platform/d3d9/raster/draw_batch.h"
#include "platform/d3d9/raster/index_range.h"
#include "platform/d3d9/raster/pixel_stage.h"
#include "platform/d3d9/raster/primitive_setup.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/tile_pool.h"
#include "platform/d3d9/raster/vertex_stage.h"

namespace kro {
namespace {

// 64 x 64 pixel tiles; a draw covering fewer bounding-box pixels than
// kSmallTilePixels uses 32 x 32 tiles, so a small object still spreads over
// several threads. Tiles split the work only: every pixel is drawn by one
// tile whatever its size, so the size does not change a picture.
constexpr int kTileShift = 6;
constexpr int kSmallTileShift = 5;
constexpr int64_t kSmallTilePixels = 65536;
// Below this many covered bounding-box pixels a draw is not binned: its
// triangles are walked in primitive order, by bands of quad rows over the
// pool when it has kBandTriangles triangles or more, else on the calling
// thread, where handing bands to the pool would cost more than it saves.
// A small object seldom spans more than a few tiles, but its rows spread
// over every thread.
constexpr int64_t kThreadedPixels = 2048;
constexpr size_t kBandTriangles = 32;
// A vertex job holds about kVertexJobCost vs.1.1 instructions' worth of
// vertices, between kMinVertexJob and kMaxVertexJob of them: a few hundred
// vertices of a long program then run on several threads, while a cheap small
// draw stays one job on the calling thread.
constexpr uint64_t kVertexJobCost = 1024;
constexpr size_t kMinVertexJob = 16;
constexpr size_t kMaxVertexJob = 2048;
// Primitives set up and binned by one job: a draw is cut into up to
// kSetupJobs runs of kMinPrimitiveChunk to kMaxPrimitiveChunk primitives.
constexpr uint32_t kSetupJobs = 8;
constexpr uint32_t kMinPrimitiveChunk = 128;
constexpr uint32_t kMaxPrimitiveChunk = 2048;
// Draws of up to this many primitives go into batches, each prepared, set up
// and transformed by one job; larger ones, and lines, are drawn alone with
// their own work spread over the pool.
constexpr uint32_t kBatchPrimitives = 512;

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
  size_t vertexJob = kMaxVertexJob;  // vertices a transform job takes
  uint32_t primitiveChunk = kMaxPrimitiveChunk;
  int tileShift = kTileShift;
  int tilesX = 0;
  size_t tiles = 0;
  int tileX1 = 0, tileY1 = 0, tileX2 = 0, tileY2 = 0;  // tiles the draw's triangles touch, inclusive
  // The rectangle an unbinned draw is walked over, even corners, cut into
  // bands of bandRows rows (even) from bandY1.
  int bandX1 = 0, bandY1 = 0, bandX2 = 0, bandY2 = 0;
  int bandRows = 0;
};

DrawWork& work() {
  static DrawWork w;
  return w;
}

// Vertices the primitives read, in 64 bits so no count wraps; 0 for points,
// which are not drawn.
uint64_t verticesFor(uint32_t type, uint64_t primitives) {
  switch (type) {
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    default: return 0;
  }
}

// out[i] -= lo for `count` entries, four at a time.
void offsetIndices(uint32_t* out, uint32_t count, uint32_t lo) {
  const __m128i base = _mm_set1_epi32(static_cast<int>(lo));
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i* const at = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(at, _mm_sub_epi32(_mm_loadu_si128(at), base));
  }
  for (; i < count; ++i) out[i] -= lo;
}

// Fills sourceVertices and primitiveVertices for `count` primitive vertices.
void gatherVertices(DrawWork& w, uint32_t count) {
  const DrawSnapshot& d = *w.ctx.draw;
  w.primitiveVertices.resize(count);
  uint32_t* const out = w.primitiveVertices.data();
  if (!d.indices) {
    w.sourceVertices.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      w.sourceVertices[i] = d.startVertex + i;
      out[i] = i;
    }
    return;
  }
  const uint8_t* const indices = static_cast<const uint8_t*>(d.indices) + static_cast<size_t>(d.indexSize) * d.startIndex;
  const IndexRange range = readIndices(indices, d.indexSize, count, out);
  const uint32_t lo = range.lo, hi = range.hi;
  // Shared vertices are transformed once when the indices span a compact range.
  if (count > 0 && static_cast<uint64_t>(hi) - lo < 2ull * count + 256) {
    w.sourceVertices.resize(static_cast<size_t>(hi - lo) + 1);
    for (size_t v = 0; v < w.sourceVertices.size(); ++v) w.sourceVertices[v] = lo + static_cast<uint32_t>(v);
    offsetIndices(out, count, lo);
    return;
  }
  w.sourceVertices.assign(out, out + count);
  for (uint32_t i = 0; i < count; ++i) out[i] = i;
}

// The vertices of triangle p in winding order, and the one flat shading uses.
inline void triangleVertices(const DrawWork& w, uint32_t p, uint32_t out[4]) {
  const uint32_t* v = w.primitiveVertices.data();
  switch (w.primitiveType) {
    case D3DPT_TRIANGLELIST:
      out[0] = out[3] = v[3 * p];
      out[1] = v[3 * p + 1];
      out[2] = v[3 * p + 2];
      return;
    case D3DPT_TRIANGLESTRIP:
      // Odd triangles swap their last two vertices to keep the winding.
      out[0] = out[3] = v[p];
      out[1] = v[p & 1 ? p + 2 : p + 1];
      out[2] = v[p & 1 ? p + 1 : p + 2];
      return;
    default:  // a fan shades flat with each triangle's second vertex
      out[0] = v[0];
      out[1] = out[3] = v[p + 1];
      out[2] = v[p + 2];
      return;
  }
}

// What one vertex costs the vertex stage, in vs.1.1 instructions: the
// program's length, or for the fixed-function path an estimate of its
// transform, lights and texture coordinates in the same unit.
uint64_t vertexCost(const DrawContext& ctx) {
  const DrawSnapshot& d = *ctx.draw;
  if (d.vertexShader) return d.vertexShader->instructions.size() + 2;
  if (ctx.preTransformed) return 4;
  const uint64_t lights = d.renderStates[D3DRS_LIGHTING] != 0 ? std::min<uint64_t>(d.lightCount, kRasterMaxLights) : 0;
  return 8 + 12 * lights + ctx.textureSets;
}

void transformJob(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  const size_t first = index * w.vertexJob;
  const size_t last = std::min(first + w.vertexJob, w.sourceVertices.size());
  transformVertices(w.ctx, w.layout, w.sourceVertices.data(), first, last);
  projectVertices(w.ctx, first, last);
}

void measureChunk(TriangleChunk& c) {
  int64_t pixels = 0;
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for (const SetupTriangle& t : c.triangles) {
    pixels += static_cast<int64_t>(t.maxX - t.minX + 1) * (t.maxY - t.minY + 1);
    minX = std::min(minX, t.minX);
    minY = std::min(minY, t.minY);
    maxX = std::max(maxX, t.maxX);
    maxY = std::max(maxY, t.maxY);
  }
  c.pixels = pixels;
  c.minX = minX;
  c.minY = minY;
  c.maxX = maxX;
  c.maxY = maxY;
}

// Sets up a chunk's triangles; those that need clipping are left for clipDeferred.
void setupJob(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  TriangleChunk& c = w.chunks[index];
  c.triangles.clear();
  c.deferred.clear();
  for (uint32_t p = c.firstPrimitive; p < c.firstPrimitive + c.primitiveCount; ++p) {
    uint32_t v[4];
    triangleVertices(w, p, v);
    const size_t before = c.triangles.size();
    if (!addUnclippedTriangle(w.ctx, v[0], v[1], v[2], v[3], c.triangles)) {
      c.deferred.push_back({c.triangles.size(), v[0], v[1], v[2], v[3]});
    } else if (c.triangles.size() > before) {
      // A small triangle often falls between pixel centres: it goes no further.
      const SetupTriangle& t = c.triangles.back();
      if (!mayCover(t, t.minX, t.minY, t.maxX, t.maxY)) c.triangles.pop_back();
    }
  }
  measureChunk(c);
}

// Clips the deferred triangles in primitive order (clipping adds vertices, so
// on one thread) and puts what remains in place.
void clipDeferred(DrawWork& w) {
  for (uint32_t i = 0; i < w.chunkCount; ++i) {
    TriangleChunk& c = w.chunks[i];
    if (c.deferred.empty()) continue;
    w.scratch.clear();
    size_t copied = 0;
    for (const DeferredTriangle& d : c.deferred) {
      w.scratch.insert(w.scratch.end(), c.triangles.begin() + static_cast<std::ptrdiff_t>(copied),
                       c.triangles.begin() + static_cast<std::ptrdiff_t>(d.position));
      copied = d.position;
      addTriangle(w.ctx, d.a, d.b, d.c, d.flat, w.scratch);
    }
    w.scratch.insert(w.scratch.end(), c.triangles.begin() + static_cast<std::ptrdiff_t>(copied), c.triangles.end());
    std::swap(c.triangles, w.scratch);
    measureChunk(c);
  }
}

// Puts each triangle in the bins of the tiles it may cover. A tile its
// bounding box overlaps but no pixel of it lies in is left out: long thin and
// diagonal triangles would otherwise be walked over empty tiles.
void binJob(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  TriangleChunk& c = w.chunks[index];
  if (c.bins.size() < w.tiles) c.bins.resize(w.tiles);
  for (int ty = w.tileY1; ty <= w.tileY2; ++ty) {
    for (int tx = w.tileX1; tx <= w.tileX2; ++tx) c.bins[static_cast<size_t>(ty) * w.tilesX + tx].clear();
  }
  const int shift = w.tileShift, size = 1 << shift;
  for (uint32_t i = 0; i < c.triangles.size(); ++i) {
    const SetupTriangle& t = c.triangles[i];
    const int tx1 = t.minX >> shift, tx2 = t.maxX >> shift;
    const int ty1 = t.minY >> shift, ty2 = t.maxY >> shift;
    for (int ty = ty1; ty <= ty2; ++ty) {
      const int y1 = std::max(t.minY, ty << shift), y2 = std::min(t.maxY, (ty << shift) + size - 1);
      for (int tx = tx1; tx <= tx2; ++tx) {
        const int x1 = std::max(t.minX, tx << shift), x2 = std::min(t.maxX, (tx << shift) + size - 1);
        if (mayCover(t, x1, y1, x2, y2)) c.bins[static_cast<size_t>(ty) * w.tilesX + tx].push_back(i);
      }
    }
  }
}

// Steps along the major axis of each segment, one pixel per column or row.
void drawLines(DrawWork& w, uint32_t type, uint32_t primitives) {
  DrawContext& ctx = w.ctx;
  const bool lastPixel = ctx.draw->renderStates[D3DRS_LASTPIXEL] != 0;
  for (uint32_t p = 0; p < primitives; ++p) {
    uint32_t a = w.primitiveVertices[type == D3DPT_LINELIST ? 2 * p : p];
    uint32_t b = w.primitiveVertices[type == D3DPT_LINELIST ? 2 * p + 1 : p + 1];
    const uint32_t flat = a;
    if (!clipSegment(ctx, a, b)) continue;
    const ScreenVertex sa = ctx.screen[a], sb = ctx.screen[b];
    const float dx = sb.x - sa.x, dy = sb.y - sa.y;
    const float len2 = dx * dx + dy * dy;
    if (!(len2 > 0.0f)) continue;
    // A degenerate triangle whose weight l1 is the position along the segment.
    SetupTriangle t = {};
    t.x0 = sa.x;
    t.y0 = sa.y;
    t.l1dx = dx / len2;
    t.l1dy = dy / len2;
    t.z0 = sa.z;
    t.dz1 = sb.z - sa.z;
    t.invW[0] = t.invW[2] = sa.invW;
    t.invW[1] = sb.invW;
    t.vertex[0] = t.vertex[2] = a;
    t.vertex[1] = b;
    t.flatVertex = flat;
    TrianglePlanes planes;
    prepareTrianglePlanes(ctx, t, planes);
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float start = xMajor ? sa.x : sa.y, end = xMajor ? sb.x : sb.y;
    const float step = end >= start ? 1.0f : -1.0f;
    const int first = static_cast<int>(std::floor(start + 0.5f));
    const int last = static_cast<int>(std::floor(end + 0.5f));
    const int count = std::abs(last - first) + (lastPixel ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      const int major = first + static_cast<int>(step) * i;
      const float tMajor = (static_cast<float>(major) - start) / (end - start);
      const float minor = (xMajor ? sa.y + dy * tMajor : sa.x + dx * tMajor);
      const int m = static_cast<int>(std::floor(minor + 0.5f));
      const int x = xMajor ? major : m, y = xMajor ? m : major;
      if (x < ctx.clipX1 || x >= ctx.clipX2 || y < ctx.clipY1 || y >= ctx.clipY2) continue;
      shadeQuad(ctx, planes, x & ~1, y & ~1, 1u << ((x & 1) | ((y & 1) << 1)));
    }
  }
}

void renderTile(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  const uint32_t tile = w.busyTiles[index];
  const int tx = static_cast<int>(tile % static_cast<uint32_t>(w.tilesX));
  const int ty = static_cast<int>(tile / static_cast<uint32_t>(w.tilesX));
  const int size = 1 << w.tileShift;
  const int x1 = tx * size, y1 = ty * size;
  for (uint32_t i = 0; i < w.chunkCount; ++i) {
    const TriangleChunk& c = w.chunks[i];
    for (const uint32_t t : c.bins[tile]) {
      if (w.ctx.depthStencilOnly) {
        rasterizeDepthStencilTriangle(w.ctx, c.triangles[t], x1, y1, x1 + size, y1 + size);
      } else {
        rasterizeTriangle(w.ctx, c.triangles[t], x1, y1, x1 + size, y1 + size);
      }
    }
  }
}

// Walks every triangle of the draw in primitive order over one band of rows.
void renderBand(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  const int y1 = w.bandY1 + static_cast<int>(index) * w.bandRows, y2 = std::min(y1 + w.bandRows, w.bandY2);
  for (uint32_t i = 0; i < w.chunkCount; ++i) {
    for (const SetupTriangle& t : w.chunks[i].triangles) {
      if (t.maxY < y1 || t.minY >= y2) continue;
      if (w.ctx.depthStencilOnly) {
        rasterizeDepthStencilTriangle(w.ctx, t, w.bandX1, y1, w.bandX2, y2);
      } else {
        rasterizeTriangle(w.ctx, t, w.bandX1, y1, w.bandX2, y2);
      }
    }
  }
}

// Cuts the draw's primitives into set-up chunks.
TilePhase setupPhase(DrawWork& w) {
  const uint32_t primitives = w.primitives;
  const uint32_t perJob = primitives / kSetupJobs + (primitives % kSetupJobs != 0);
  w.primitiveChunk = std::min(std::max(perJob, kMinPrimitiveChunk), kMaxPrimitiveChunk);
  w.chunkCount = (primitives + w.primitiveChunk - 1) / w.primitiveChunk;
  if (w.chunks.size() < w.chunkCount) w.chunks.resize(w.chunkCount);
  for (uint32_t i = 0; i < w.chunkCount; ++i) {
    w.chunks[i].firstPrimitive = i * w.primitiveChunk;
    w.chunks[i].primitiveCount = std::min(w.primitiveChunk, primitives - i * w.primitiveChunk);
  }
  return {w.chunkCount, setupJob};
}

// Clips what set-up left, then chooses how the triangles are rendered: by
// bands for a small draw, else binned into tiles first.
TilePhase renderPhase(DrawWork& w) {
  const DrawContext& ctx = w.ctx;
  clipDeferred(w);
  // The pixels the triangles' boxes cover and the rectangle around them choose
  // the tile size and the tiles the bins are kept for.
  int64_t pixels = 0;
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for (uint32_t i = 0; i < w.chunkCount; ++i) {
    const TriangleChunk& c = w.chunks[i];
    pixels += c.pixels;
    minX = std::min(minX, c.minX);
    minY = std::min(minY, c.minY);
    maxX = std::max(maxX, c.maxX);
    maxY = std::max(maxY, c.maxY);
  }
  if (pixels == 0) return {0, nullptr};
  if (pixels < kThreadedPixels) {
    // Every pixel lies in one band, which draws it in primitive order, so the
    // bands do not change a picture. Bands start on even rows: a quad never
    // straddles two of them.
    w.step = DrawStep::kBands;
    w.bandX1 = minX & ~1;
    w.bandY1 = minY & ~1;
    w.bandX2 = (maxX | 1) + 1;
    w.bandY2 = (maxY | 1) + 1;
    size_t triangles = 0;
    for (uint32_t i = 0; i < w.chunkCount; ++i) triangles += w.chunks[i].triangles.size();
    const int quadRows = (w.bandY2 - w.bandY1) / 2;
    const int threads = triangles < kBandTriangles ? 1 : tilePoolThreads();
    const int bands = std::min(quadRows, threads);
    w.bandRows = 2 * ((quadRows + bands - 1) / bands);
    return {static_cast<size_t>((quadRows * 2 + w.bandRows - 1) / w.bandRows), renderBand};
  }
  w.tileShift = pixels < kSmallTilePixels ? kSmallTileShift : kTileShift;
  const int size = 1 << w.tileShift;
  w.tilesX = (ctx.clipX2 + size - 1) >> w.tileShift;
  const int tilesY = (ctx.clipY2 + size - 1) >> w.tileShift;
  w.tiles = static_cast<size_t>(w.tilesX) * static_cast<size_t>(tilesY);
  w.tileX1 = minX >> w.tileShift;
  w.tileY1 = minY >> w.tileShift;
  w.tileX2 = maxX >> w.tileShift;
  w.tileY2 = maxY >> w.tileShift;
  w.step = DrawStep::kBins;
  return {w.chunkCount, binJob};
}

// The tiles some triangle was binned to.
TilePhase tilePhase(DrawWork& w) {
  w.busyTiles.clear();
  for (int ty = w.tileY1; ty <= w.tileY2; ++ty) {
    for (int tx = w.tileX1; tx <= w.tileX2; ++tx) {
      const size_t tile = static_cast<size_t>(ty) * w.tilesX + tx;
      for (uint32_t i = 0; i < w.chunkCount; ++i) {
        if (!w.chunks[i].bins[tile].empty()) {
          w.busyTiles.push_back(static_cast<uint32_t>(tile));
          break;
        }
      }
    }
  }
  return {w.busyTiles.size(), renderTile};
}

// The phase after the one that has just finished. Triangles are set up,
// binned and rendered over the pool in one run; chunks keep primitive order
// within every tile, so the pixels do not depend on the number of threads.
// Lines are drawn after the run, on the calling thread.
TilePhase nextDrawPhase(void* arg) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  switch (w.step) {
    case DrawStep::kTransform:
      if (w.primitiveType == D3DPT_LINELIST || w.primitiveType == D3DPT_LINESTRIP) return {0, nullptr};
      w.step = DrawStep::kSetup;
      return setupPhase(w);
    case DrawStep::kSetup: return renderPhase(w);
    case DrawStep::kBins:
      w.step = DrawStep::kTiles;
      return tilePhase(w);
    default: return {0, nullptr};
  }
}

// The colour target, the depth surface and the rectangle drawn into; false
// without a usable colour target.
bool prepareTargets(DrawContext& ctx) {
  const DrawSnapshot& d = *ctx.draw;
  ctx.target = d.renderTarget;
  ctx.targetBytes = colorFormatBytes(d.renderTarget.format);
  if (!ctx.target.bits || ctx.targetBytes == 0 || ctx.target.pitch < ctx.target.width * ctx.targetBytes) return false;
  int64_t x2 = std::min<int64_t>(static_cast<int64_t>(d.viewport.X) + d.viewport.Width, ctx.target.width);
  int64_t y2 = std::min<int64_t>(static_cast<int64_t>(d.viewport.Y) + d.viewport.Height, ctx.target.height);
  ctx.depth = d.depthStencil;
  ctx.depthFormat = depthFormatOf(d.depthStencil.format);
  if (!ctx.depth.bits || ctx.depthFormat.bytes == 0 || ctx.depth.pitch < ctx.depth.width * ctx.depthFormat.bytes) {
    ctx.depthFormat = DepthFormat{};
  } else {
    // A depth surface smaller than the target limits the drawn area.
    x2 = std::min<int64_t>(x2, ctx.depth.width);
    y2 = std::min<int64_t>(y2, ctx.depth.height);
  }
  ctx.clipX1 = static_cast<int32_t>(std::min<int64_t>(d.viewport.X, x2));
  ctx.clipY1 = static_cast<int32_t>(std::min<int64_t>(d.viewport.Y, y2));
  ctx.clipX2 = static_cast<int32_t>(x2);
  ctx.clipY2 = static_cast<int32_t>(y2);
  return true;
}

// What preparing a draw found: the snapshot refused, nothing to draw though
// the draw is good, or a draw ready to run.
enum class Prepared { kRefused, kEmpty, kReady };

// Everything before the vertex stage: the layout, the primitives the indices
// allow, the targets, the pixel and vertex stages' set-ups and the gathered
// vertices.
Prepared prepareDraw(DrawWork& w, const DrawSnapshot& d) {
  DrawContext& ctx = w.ctx;
  ctx.draw = &d;
  const uint32_t type = d.primitiveType;
  const uint64_t needed = verticesFor(type, d.primitiveCount);
  if (needed == 0 || needed > UINT32_MAX || d.primitiveCount == 0) return Prepared::kRefused;
  uint32_t count = static_cast<uint32_t>(needed);
  if (!keepSetup(w.layoutKey, setupKey(d, {d.versions.layout}, 0)) && !makeVertexInputLayout(d, w.layout)) {
    w.layoutKey = SetupKey{};  // a refused layout is looked at again
    return Prepared::kRefused;
  }
  if (d.indices) {
    if (d.indexSize != 2 && d.indexSize != 4) return Prepared::kRefused;
    // Only the indices the buffer holds are drawn.
    const uint32_t available = d.indexCount > d.startIndex ? d.indexCount - d.startIndex : 0;
    count = std::min(count, available);
  }
  uint32_t primitives = d.primitiveCount;
  switch (type) {
    case D3DPT_TRIANGLELIST: primitives = std::min(primitives, count / 3); break;
    case D3DPT_LINELIST: primitives = std::min(primitives, count / 2); break;
    default: primitives = count < 2 ? 0 : std::min(primitives, count - (type == D3DPT_LINESTRIP ? 1 : 2)); break;
  }
  if (!prepareTargets(ctx)) return Prepared::kRefused;
  if (primitives == 0 || ctx.clipX1 >= ctx.clipX2 || ctx.clipY1 >= ctx.clipY2) return Prepared::kEmpty;
  ctx.preTransformed = !d.vertexShader && w.layout.find(D3DDECLUSAGE_POSITIONT, 0) != nullptr;
  ctx.laneWidth = rasterLaneWidth();
  preparePixelStage(ctx);
  // Every set the pixel stage may read is carried, written or not: a vs.1.1
  // program's unwritten sets read (0, 0, 0, 1).
  ctx.textureSets = d.pixelShader ? kPixelShaderTextureCount : ctx.stageCount;
  ctx.attrCount = kAttrTexture + 4 * ctx.textureSets;
  prepareShadedAttributes(ctx);
  gatherVertices(w, count);
  prepareClipPlanes(ctx);
  const size_t vertices = w.sourceVertices.size();
  prepareVertexStage(ctx, w.layout, vertices);
  ctx.screen.resize(vertices);
  ctx.outcodes.resize(vertices);
  const uint64_t perJob = kVertexJobCost / vertexCost(ctx);
  w.vertexJob = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(perJob, kMinVertexJob), kMaxVertexJob));
  w.primitiveType = type;
  w.primitives = primitives;
  w.step = DrawStep::kTransform;
  return Prepared::kReady;
}

// One triangle of a batch: the draw it belongs to and its place among that
// draw's set-up triangles.
struct BatchTriangle {
  uint32_t draw;
  uint32_t triangle;
};

enum class BatchStep { kPrepare, kBins, kTiles };

// A batch of draws: each draw is prepared, transformed and set up as one job
// with a context of its own, then every triangle of the batch is binned into
// screen tiles in draw order, and each tile draws its bin in that order.
// Every pixel sees the same triangles in the same order as when the draws are
// made one at a time, so the picture is the same.
struct BatchWork {
  std::vector<std::unique_ptr<DrawWork>> draws;  // by place in the batch, kept from batch to batch
  const DrawSnapshot* const* snapshots = nullptr;
  size_t count = 0;
  std::vector<uint8_t> ready;  // per draw: it has set-up triangles
  BatchStep step = BatchStep::kPrepare;
  int tilesX = 0, tilesY = 0;
  std::vector<std::vector<BatchTriangle>> bins;
  std::vector<uint32_t> busyTiles;
};

BatchWork& batchWork() {
  static BatchWork b;
  return b;
}

// Prepares, transforms and sets up one draw of the batch on this thread.
void prepareBatchDraw(void* arg, size_t index) {
  BatchWork& b = *static_cast<BatchWork*>(arg);
  DrawWork& w = *b.draws[index];
  b.ready[index] = 0;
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
  b.ready[index] = !w.chunks[0].triangles.empty();
}

// Bins the batch's triangles that touch tile row `index`, in draw order.
void binBatchRow(void* arg, size_t index) {
  BatchWork& b = *static_cast<BatchWork*>(arg);
  const int ty = static_cast<int>(index), shift = kSmallTileShift, size = 1 << shift;
  const int rowY1 = ty << shift, rowY2 = rowY1 + size - 1;
  for (int tx = 0; tx < b.tilesX; ++tx) b.bins[static_cast<size_t>(ty) * b.tilesX + tx].clear();
  for (size_t d = 0; d < b.count; ++d) {
    if (!b.ready[d]) continue;
    const std::vector<SetupTriangle>& triangles = b.draws[d]->chunks[0].triangles;
    for (uint32_t i = 0; i < triangles.size(); ++i) {
      const SetupTriangle& t = triangles[i];
      if (t.maxY < rowY1 || t.minY > rowY2) continue;
      const int y1 = std::max(t.minY, rowY1), y2 = std::min(t.maxY, rowY2);
      for (int tx = t.minX >> shift; tx <= (t.maxX >> shift); ++tx) {
        const int x1 = std::max(t.minX, tx << shift), x2 = std::min(t.maxX, (tx << shift) + size - 1);
        if (mayCover(t, x1, y1, x2, y2)) {
          b.bins[static_cast<size_t>(ty) * b.tilesX + tx].push_back({static_cast<uint32_t>(d), i});
        }
      }
    }
  }
}

void renderBatchTile(void* arg, size_t index) {
  const BatchWork& b = *static_cast<const BatchWork*>(arg);
  const uint32_t tile = b.busyTiles[index];
  const int size = 1 << kSmallTileShift;
  const int x1 = static_cast<int>(tile % static_cast<uint32_t>(b.tilesX)) * size;
  const int y1 = static_cast<int>(tile / static_cast<uint32_t>(b.tilesX)) * size;
  for (const BatchTriangle& e : b.bins[tile]) {
    const DrawWork& w = *b.draws[e.draw];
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
      if (!b.ready[d]) continue;
      width = std::max(width, b.draws[d]->ctx.clipX2);
      height = std::max(height, b.draws[d]->ctx.clipY2);
    }
    if (width == 0) return {0, nullptr};
    const int size = 1 << kSmallTileShift;
    b.tilesX = (width + size - 1) >> kSmallTileShift;
    b.tilesY = (height + size - 1) >> kSmallTileShift;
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
    b.step = BatchStep::kTiles;
    return {b.busyTiles.size(), renderBatchTile};
  }
  return {0, nullptr};
}

}  // namespace

bool rasterDraw(const DrawSnapshot& d) {
  DrawWork& w = work();
  const Prepared prepared = prepareDraw(w, d);
  if (prepared != Prepared::kReady) return prepared == Prepared::kEmpty;
  runTilePhases({(w.sourceVertices.size() + w.vertexJob - 1) / w.vertexJob, transformJob}, nextDrawPhase, &w);
  if (w.primitiveType == D3DPT_LINELIST || w.primitiveType == D3DPT_LINESTRIP) {
    drawLines(w, w.primitiveType, w.primitives);
  }
  return true;
}

bool rasterBatchFits(const DrawSnapshot& d) {
  return d.primitiveCount <= kBatchPrimitives && d.primitiveType != D3DPT_LINELIST &&
         d.primitiveType != D3DPT_LINESTRIP;
}

void rasterDrawBatch(const DrawSnapshot* const* draws, size_t count) {
  BatchWork& b = batchWork();
  if (count == 0) return;
  while (b.draws.size() < count) b.draws.push_back(std::make_unique<DrawWork>());
  b.snapshots = draws;
  b.count = count;
  b.ready.assign(count, 0);
  b.step = BatchStep::kPrepare;
  runTilePhases({count, prepareBatchDraw}, nextBatchPhase, &b);
}

void rasterSetThreadCount(int count) {
  rasterFinish();
  setTilePoolThreads(count);
}
int rasterThreadCount() { return tilePoolThreads(); }

}  // namespace kro
