// Clearing colour targets and depth-stencil surfaces of every format.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/surface_format.h"

namespace kro {
namespace {

// The surface points into memory, so the vector must outlive it and not be resized. Rows are
// packed without padding, and the 0xAB filling shows later which bytes a clear left alone.
SurfaceView makeSurface(std::vector<uint8_t>& memory, uint32_t format, uint32_t w, uint32_t h, uint32_t bytes) {
  memory.assign(static_cast<size_t>(w) * h * bytes, 0xAB);
  SurfaceView s;
  s.format = format;
  s.width = w;
  s.height = h;
  s.pitch = w * bytes;
  s.bits = memory.data();
  return s;
}

TEST(RasterClear, FillsTheViewportAndRectanglesInsideIt) {
  std::vector<uint8_t> mem;
  const SurfaceView rt = makeSurface(mem, D3DFMT_A8R8G8B8, 8, 8, 4);
  const D3DVIEWPORT9 vp = {2, 2, 4, 4, 0.0f, 1.0f};
  const D3DRECT rect = {0, 0, 3, 3};  // only (2,2) lies inside the viewport
  rasterClear(rt, SurfaceView{}, vp, &rect, 1, D3DCLEAR_TARGET, 0x11223344u, 1.0f, 0);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(mem.data());
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(px[y * 8 + x], (x == 2 && y == 2) ? 0x11223344u : 0xABABABABu) << x << "," << y;
    }
  }
  // With no rectangles the clear covers the whole viewport, columns and rows 2 to 5: column 5 is
  // the last one changed and column 6 keeps its filling.
  rasterClear(rt, SurfaceView{}, vp, nullptr, 0, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  EXPECT_EQ(px[3 * 8 + 5], 0xFF000000u);
  EXPECT_EQ(px[3 * 8 + 6], 0xABABABABu);
}

TEST(RasterClear, BoxesOfOddWidthsLeaveEveryOtherByte) {
  // Rows are filled by doubling copies: odd widths, pixels of 2, 3 and 4 bytes,
  // a box starting inside a row and rows padded past the width.
  struct Case {
    uint32_t format, bytes, width;
  };
  // The last case is two pixels wide, so its box is a single 3-byte pixel with nothing to double.
  const Case cases[] = {{D3DFMT_R5G6B5, 2, 13}, {D3DFMT_R8G8B8, 3, 13}, {D3DFMT_X8R8G8B8, 4, 13}, {D3DFMT_R8G8B8, 3, 2}};
  for (const Case& c : cases) {
    // Five spare bytes end each row; 13 pixels of 3 bytes give a pitch of 44.
    const uint32_t height = 5, pitch = c.width * c.bytes + 5;
    std::vector<uint8_t> mem(static_cast<size_t>(pitch) * height, 0xAB);
    const SurfaceView rt = {c.format, c.width, height, pitch, mem.data()};
    // Right and bottom are exclusive: the box runs from pixel 1 to the row's last pixel, in rows 1
    // to 3.
    const D3DRECT rect = {1, 1, static_cast<LONG>(c.width), 4};
    rasterClear(rt, SurfaceView{}, D3DVIEWPORT9{0, 0, c.width, height, 0, 1}, &rect, 1, D3DCLEAR_TARGET, 0xFFFFFFFFu,
                0, 0);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t i = 0; i < pitch; ++i) {
        // White sets every byte of a cleared pixel to 0xFF in these formats, so one byte test
        // serves them all. At 13 pixels of 3 bytes, bytes 3 to 38 change.
        const bool inside = y >= 1 && y < 4 && i >= c.bytes && i < c.width * c.bytes;
        ASSERT_EQ(mem[static_cast<size_t>(y) * pitch + i], inside ? 0xFF : 0xAB) << c.format << " " << i << "," << y;
      }
    }
  }
}

// Each channel is scaled to its own maximum and rounded: green 0x40 is 64 x 63 / 255 = 15.8, so 16
// in six bits, and 8 in five. The X formats expect their unused bits set, although the colour's
// alpha is 0x80.
TEST(RasterClear, ColourFormatsRoundToTheirSteps) {
  struct Case {
    uint32_t format;
    uint32_t bytes;
    uint32_t expected;
  };
  // 0x80FF4000: a 0x80, r 0xFF, g 0x40, b 0x00.
  const Case cases[] = {
      {D3DFMT_X8R8G8B8, 4, 0xFFFF4000u}, {D3DFMT_R8G8B8, 3, 0xFF4000u},
      {D3DFMT_R5G6B5, 2, (31u << 11) | (16u << 5)}, {D3DFMT_X1R5G5B5, 2, 0x8000u | (31u << 10) | (8u << 5)},
      {D3DFMT_A4R4G4B4, 2, (8u << 12) | (15u << 8) | (4u << 4)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> mem;
    const SurfaceView rt = makeSurface(mem, c.format, 2, 1, c.bytes);
    rasterClear(rt, SurfaceView{}, D3DVIEWPORT9{0, 0, 2, 1, 0, 1}, nullptr, 0, D3DCLEAR_TARGET, 0x80FF4000u, 0, 0);
    uint32_t v = 0;
    // Puts the second pixel together from its bytes, lowest first, which also works for the 3-byte
    // format.
    for (uint32_t b = 0; b < c.bytes; ++b) v |= static_cast<uint32_t>(mem[c.bytes + b]) << (8 * b);
    EXPECT_EQ(v, c.expected) << c.format;
  }
}

TEST(RasterClear, DepthAndStencilSeparately) {
  std::vector<uint8_t> mem;
  const SurfaceView ds = makeSurface(mem, D3DFMT_D24S8, 4, 4, 4);
  const D3DVIEWPORT9 vp = {0, 0, 4, 4, 0, 1};
  rasterClear(SurfaceView{}, ds, vp, nullptr, 0, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 7);
  const DepthFormat f = depthFormatOf(D3DFMT_D24S8);
  EXPECT_EQ(readDepth(f, mem.data()), 0x800000u);  // 0.5 x (2^24 - 1) rounded
  EXPECT_EQ(readStencil(f, mem.data()), 7u);
  // A stencil-only clear must leave the depth at 0x800000 despite the 0.0 passed here. Only the
  // low eight bits of 0x102 fit, giving 2; byte 60 is the start of the last of the 16 pixels.
  rasterClear(SurfaceView{}, ds, vp, nullptr, 0, D3DCLEAR_STENCIL, 0, 0.0f, 0x102);
  EXPECT_EQ(readDepth(f, mem.data() + 60), 0x800000u);
  EXPECT_EQ(readStencil(f, mem.data() + 60), 2u);
  std::vector<uint8_t> mem16;
  const SurfaceView d15 = makeSurface(mem16, D3DFMT_D15S1, 4, 4, 2);
  rasterClear(SurfaceView{}, d15, vp, nullptr, 0, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 1);
  // Full depth sets all 15 depth bits and the stencil value 1 sets the remaining one.
  EXPECT_EQ(mem16[0] | (mem16[1] << 8), 0xFFFF);
}

}  // namespace
}  // namespace kro
