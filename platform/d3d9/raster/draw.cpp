// rasterDraw: runs one draw through the vertex stage, primitive assembly and
// setup, then renders it tile by tile, as one run of phases over the thread
// pool.
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/depth_stencil_walk.h"
#include "platform/d3d9/raster/draw_work.h"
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

// Puts each triangle in the bins of the tiles it may cover.
void binJob(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  TriangleChunk& c = w.chunks[index];
  if (c.bins.size() < w.tiles) c.bins.resize(w.tiles);
  for (int ty = w.tileY1; ty <= w.tileY2; ++ty) {
    for (int tx = w.tileX1; tx <= w.tileX2; ++tx) c.bins[static_cast<size_t>(ty) * w.tilesX + tx].clear();
  }
  for (uint32_t i = 0; i < c.triangles.size(); ++i) {
    const SetupTriangle& t = c.triangles[i];
    for (int ty = t.minY >> w.tileShift; ty <= (t.maxY >> w.tileShift); ++ty) {
      std::vector<uint32_t>* const row = &c.bins[static_cast<size_t>(ty) * w.tilesX];
      binTriangleRow(t, ty, w.tileShift, [&](int tx) { row[tx].push_back(i); });
    }
  }
}

// floor(v + 0.5), the pixel a line position rounds to, held to [lo - 1, hi]:
// every value that can land in [lo, hi) keeps its pixel, and whatever lies
// beyond (an end that clipping's rounding left far off screen, an infinity,
// NaN) becomes a pixel just outside, so the conversion to int is always defined.
inline int heldPixel(float v, int lo, int hi) {
  const float p = std::floor(v + 0.5f);
  if (!(p >= static_cast<float>(lo))) return lo - 1;
  return p <= static_cast<float>(hi) ? static_cast<int>(p) : hi;
}

// Steps along the major axis of each segment, one pixel per column or row.
// Only the steps whose major coordinate lies inside the clip rectangle are
// walked, so a line costs at most the rectangle's width or height whatever
// its length.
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
    const int majorLo = xMajor ? ctx.clipX1 : ctx.clipY1, majorHi = xMajor ? ctx.clipX2 : ctx.clipY2;
    const int minorLo = xMajor ? ctx.clipY1 : ctx.clipX1, minorHi = xMajor ? ctx.clipY2 : ctx.clipX2;
    // The steps run from the first end's pixel towards the last end's, which
    // only the last-pixel state draws; held ends keep every step inside.
    const int first = heldPixel(start, majorLo, majorHi), last = heldPixel(end, majorLo, majorHi);
    const int step = end >= start ? 1 : -1;
    const int stop = lastPixel ? last + step : last;
    const int from = step > 0 ? std::max(first, majorLo) : std::min(first, majorHi - 1);
    const int to = step > 0 ? std::min(stop, majorHi) : std::max(stop, majorLo - 1);
    for (int major = from; step > 0 ? major < to : major > to; major += step) {
      const float tMajor = (static_cast<float>(major) - start) / (end - start);
      const float minor = (xMajor ? sa.y + dy * tMajor : sa.x + dx * tMajor);
      const int m = heldPixel(minor, minorLo, minorHi);
      if (m < minorLo || m >= minorHi) continue;
      const int x = xMajor ? major : m, y = xMajor ? m : major;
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

}  // namespace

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

void transformJob(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  const size_t first = index * w.vertexJob;
  const size_t last = std::min(first + w.vertexJob, w.sourceVertices.size());
  transformVertices(w.ctx, w.layout, w.sourceVertices.data(), first, last);
  projectVertices(w.ctx, first, last);
}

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

void rasterSetThreadCount(int count) {
  rasterFinish();
  setTilePoolThreads(count);
}
int rasterThreadCount() { return tilePoolThreads(); }

}  // namespace kro
