// Clear: fills the viewport, or rectangles clipped to it, of the colour target
// and the depth-stencil surface.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/raster/surface_format.h"

namespace kro {

namespace {

struct ClearBox {
  uint32_t x1, y1, x2, y2;
};

// rect clipped to the viewport and to a surface of width x height; empty when x1 >= x2.
ClearBox clipBox(const D3DRECT* rect, const D3DVIEWPORT9& vp, uint32_t width, uint32_t height) {
  int64_t x1 = vp.X, y1 = vp.Y;
  int64_t x2 = static_cast<int64_t>(vp.X) + vp.Width, y2 = static_cast<int64_t>(vp.Y) + vp.Height;
  if (rect) {
    x1 = std::max<int64_t>(x1, rect->x1);
    y1 = std::max<int64_t>(y1, rect->y1);
    x2 = std::min<int64_t>(x2, rect->x2);
    y2 = std::min<int64_t>(y2, rect->y2);
  }
  x2 = std::min<int64_t>(x2, width);
  y2 = std::min<int64_t>(y2, height);
  x1 = std::max<int64_t>(x1, 0);
  y1 = std::max<int64_t>(y1, 0);
  if (x1 >= x2 || y1 >= y2) return {0, 0, 0, 0};
  return {static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), static_cast<uint32_t>(x2), static_cast<uint32_t>(y2)};
}

// Fills the box of s with one pixel value of `bytes` bytes: the first row by
// doubling copies, then every other row from it, so the fill runs at memory
// speed whatever the pixel size or the alignment of the rows.
void fillBox(const SurfaceView& s, const ClearBox& b, const uint8_t* pixel, uint32_t bytes) {
  if (b.x1 >= b.x2 || b.y1 >= b.y2) return;
  const size_t rowBytes = static_cast<size_t>(b.x2 - b.x1) * bytes;
  uint8_t* first = s.bits + static_cast<size_t>(b.y1) * s.pitch + static_cast<size_t>(b.x1) * bytes;
  std::memcpy(first, pixel, bytes);
  for (size_t filled = bytes; filled < rowBytes; filled *= 2) {
    std::memcpy(first + filled, first, std::min(filled, rowBytes - filled));
  }
  for (uint32_t y = b.y1 + 1; y < b.y2; ++y) {
    std::memcpy(first + static_cast<size_t>(y - b.y1) * s.pitch, first, rowBytes);
  }
}

void clearColor(const SurfaceView& s, const ClearBox& b, uint32_t color) {
  const uint32_t bytes = colorFormatBytes(s.format);
  if (!s.bits || bytes == 0) return;
  float c[4];
  unpackArgb(color, c);
  uint8_t texel[4] = {0, 0, 0, 0};
  encodeColor(s.format, c, texel);
  fillBox(s, b, texel, bytes);
}

void clearDepthStencil(const SurfaceView& s, const ClearBox& b, bool depth, bool stencil, float z, uint32_t ref) {
  const DepthFormat f = depthFormatOf(s.format);
  if (!s.bits || f.bytes == 0) return;
  const uint32_t q = quantizeDepth(f, z);
  if (depth && f.depthBits + (stencil ? f.stencilBits : 0) == 8 * f.bytes) {
    // Every bit that matters is replaced: one value for the whole box.
    uint8_t pixel[4] = {0, 0, 0, 0};
    writeDepth(f, pixel, q);
    writeStencil(f, pixel, ref);
    fillBox(s, b, pixel, f.bytes);
    return;
  }
  for (uint32_t y = b.y1; y < b.y2; ++y) {
    uint8_t* row = s.bits + static_cast<size_t>(y) * s.pitch;
    for (uint32_t x = b.x1; x < b.x2; ++x) {
      uint8_t* p = row + static_cast<size_t>(x) * f.bytes;
      if (depth) writeDepth(f, p, q);
      if (stencil) writeStencil(f, p, ref);
    }
  }
}

}  // namespace

void rasterClear(const SurfaceView& target, const SurfaceView& depthStencil, const D3DVIEWPORT9& viewport,
                 const D3DRECT* rects, uint32_t rectCount, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) {
  const uint32_t boxes = rects ? rectCount : 1u;
  const bool depth = (flags & D3DCLEAR_ZBUFFER) != 0;
  const bool sten = (flags & D3DCLEAR_STENCIL) != 0;
  for (uint32_t i = 0; i < boxes; ++i) {
    const D3DRECT* r = rects ? rects + i : nullptr;
    if (flags & D3DCLEAR_TARGET) clearColor(target, clipBox(r, viewport, target.width, target.height), color);
    if (depth || sten) {
      clearDepthStencil(depthStencil, clipBox(r, viewport, depthStencil.width, depthStencil.height), depth, sten, z,
                        stencil);
    }
  }
}

}  // namespace kro
