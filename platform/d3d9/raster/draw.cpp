// rasterDraw: runs one draw through the vertex stage, primitive assembly and
// setup, then renders it tile by tile over the thread pool.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/pixel_stage.h"
#include "platform/d3d9/raster/primitive_setup.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/tile_pool.h"
#include "platform/d3d9/raster/vertex_stage.h"
#include "platform/d3d9/shader/vertex_machine.h"

namespace kro {
namespace {

constexpr int kTileShift = 6;  // 64 x 64 pixel tiles
constexpr int kTileSize = 1 << kTileShift;
// Below this many covered bounding-box pixels a draw is rendered on the
// calling thread: waking the pool would cost more than it saves.
constexpr int64_t kThreadedPixels = 8192;

struct DrawWork {
  DrawContext ctx;
  VertexInputLayout layout;
  std::vector<uint32_t> sourceVertices;     // vertex numbers to transform
  std::vector<uint32_t> primitiveVertices;  // per primitive vertex: index into the transformed ones
  std::vector<std::vector<uint32_t>> bins;  // triangles per tile
  std::vector<uint32_t> busyTiles;
  int tilesX = 0;
};

DrawWork& work() {
  static DrawWork w;
  return w;
}

uint32_t verticesFor(uint32_t type, uint32_t primitives) {
  switch (type) {
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    default: return 0;
  }
}

uint32_t readIndex(const DrawSnapshot& d, uint32_t i) {
  if (d.indexSize == 4) {
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(d.indices) + 4 * static_cast<size_t>(i), 4);
    return v;
  }
  uint16_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(d.indices) + 2 * static_cast<size_t>(i), 2);
  return v;
}

// Fills sourceVertices and primitiveVertices for `count` primitive vertices.
void gatherVertices(DrawWork& w, uint32_t count) {
  const DrawSnapshot& d = *w.ctx.draw;
  w.sourceVertices.clear();
  w.primitiveVertices.resize(count);
  if (!d.indices) {
    for (uint32_t i = 0; i < count; ++i) {
      w.sourceVertices.push_back(d.startVertex + i);
      w.primitiveVertices[i] = i;
    }
    return;
  }
  uint32_t lo = UINT32_MAX, hi = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = readIndex(d, d.startIndex + i);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Shared vertices are transformed once when the indices span a compact range.
  if (count > 0 && static_cast<uint64_t>(hi) - lo < 2ull * count + 256) {
    for (uint32_t v = lo; v <= hi; ++v) w.sourceVertices.push_back(v);
    for (uint32_t i = 0; i < count; ++i) w.primitiveVertices[i] = readIndex(d, d.startIndex + i) - lo;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    w.sourceVertices.push_back(readIndex(d, d.startIndex + i));
    w.primitiveVertices[i] = i;
  }
}

void assembleTriangles(DrawWork& w, uint32_t type, uint32_t primitives) {
  DrawContext& ctx = w.ctx;
  const uint32_t* v = w.primitiveVertices.data();
  for (uint32_t p = 0; p < primitives; ++p) {
    switch (type) {
      case D3DPT_TRIANGLELIST: addTriangle(ctx, v[3 * p], v[3 * p + 1], v[3 * p + 2], v[3 * p]); break;
      case D3DPT_TRIANGLESTRIP:
        // Odd triangles swap their last two vertices to keep the winding.
        if (p & 1) {
          addTriangle(ctx, v[p], v[p + 2], v[p + 1], v[p]);
        } else {
          addTriangle(ctx, v[p], v[p + 1], v[p + 2], v[p]);
        }
        break;
      default:  // a fan shades flat with each triangle's second vertex
        addTriangle(ctx, v[0], v[p + 1], v[p + 2], v[p + 1]);
        break;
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
      shadeQuad(ctx, t, x & ~1, y & ~1, 1u << ((x & 1) | ((y & 1) << 1)));
    }
  }
}

void renderTile(void* arg, size_t index) {
  DrawWork& w = *static_cast<DrawWork*>(arg);
  const uint32_t tile = w.busyTiles[index];
  const int tx = static_cast<int>(tile % static_cast<uint32_t>(w.tilesX));
  const int ty = static_cast<int>(tile / static_cast<uint32_t>(w.tilesX));
  const int x1 = tx * kTileSize, y1 = ty * kTileSize;
  for (const uint32_t t : w.bins[tile]) {
    rasterizeTriangle(w.ctx, w.ctx.triangles[t], x1, y1, x1 + kTileSize, y1 + kTileSize);
  }
}

void renderTriangles(DrawWork& w) {
  DrawContext& ctx = w.ctx;
  if (ctx.triangles.empty()) return;
  w.tilesX = (ctx.clipX2 + kTileSize - 1) >> kTileShift;
  const int tilesY = (ctx.clipY2 + kTileSize - 1) >> kTileShift;
  const size_t tiles = static_cast<size_t>(w.tilesX) * static_cast<size_t>(tilesY);
  if (w.bins.size() < tiles) w.bins.resize(tiles);
  for (size_t i = 0; i < tiles; ++i) w.bins[i].clear();
  w.busyTiles.clear();
  int64_t pixels = 0;
  for (uint32_t i = 0; i < ctx.triangles.size(); ++i) {
    const SetupTriangle& t = ctx.triangles[i];
    pixels += static_cast<int64_t>(t.maxX - t.minX + 1) * (t.maxY - t.minY + 1);
    for (int ty = t.minY >> kTileShift; ty <= t.maxY >> kTileShift; ++ty) {
      for (int tx = t.minX >> kTileShift; tx <= t.maxX >> kTileShift; ++tx) {
        std::vector<uint32_t>& bin = w.bins[static_cast<size_t>(ty) * w.tilesX + tx];
        if (bin.empty()) w.busyTiles.push_back(static_cast<uint32_t>(ty * w.tilesX + tx));
        bin.push_back(i);
      }
    }
  }
  if (pixels < kThreadedPixels) {
    for (size_t i = 0; i < w.busyTiles.size(); ++i) renderTile(&w, i);
    return;
  }
  runTileJobs(w.busyTiles.size(), renderTile, &w);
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

bool rasterDraw(const DrawSnapshot& d) {
  DrawWork& w = work();
  DrawContext& ctx = w.ctx;
  ctx.draw = &d;
  const uint32_t type = d.primitiveType;
  uint32_t count = verticesFor(type, d.primitiveCount);
  if (count == 0 || d.primitiveCount == 0) return false;
  if (!makeVertexInputLayout(d, w.layout)) return false;
  if (d.indices) {
    if (d.indexSize != 2 && d.indexSize != 4) return false;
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
  if (!prepareTargets(ctx)) return false;
  if (primitives == 0 || ctx.clipX1 >= ctx.clipX2 || ctx.clipY1 >= ctx.clipY2) return true;
  ctx.preTransformed = !d.vertexShader && w.layout.find(D3DDECLUSAGE_POSITIONT, 0) != nullptr;
  preparePixelStage(ctx);
  if (d.pixelShader) {
    ctx.textureSets = kPixelShaderTextureCount;
  } else {
    ctx.textureSets = ctx.stageCount;
  }
  if (d.vertexShader) {
    ctx.textureSets = std::min<uint32_t>(ctx.textureSets, static_cast<uint32_t>(vertexShaderTextureOutputs(*d.vertexShader)));
  }
  ctx.attrCount = kAttrTexture + 4 * ctx.textureSets;
  gatherVertices(w, count);
  runVertexStage(ctx, w.layout, w.sourceVertices.data(), w.sourceVertices.size());
  prepareClipPlanes(ctx);
  projectVertices(ctx, 0);
  ctx.triangles.clear();
  if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
    drawLines(w, type, primitives);
  } else {
    assembleTriangles(w, type, primitives);
    renderTriangles(w);
  }
  return true;
}

void rasterSetThreadCount(int count) { setTilePoolThreads(count); }
int rasterThreadCount() { return tilePoolThreads(); }

}  // namespace kro
