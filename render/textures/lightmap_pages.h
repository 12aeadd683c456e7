// The page store of the lightmap atlas: the page and lightmap edges, and the
// occupancy maps' cell marking and free-cell search. Pages themselves are made
// by Renderer::createLightmapPage and Renderer::fillLightmapSolid.
#pragma once

#include <cstdint>

namespace kro {

struct LightmapBlock;

// Page edge in texels.
inline constexpr int32_t kLightmapPageSize = 128;
// Lightmap edge in texels: one lightmap covers 4 x 4 cells. Shared with the
// mesh compiler; scenes set it.
extern int32_t lightmapSize;
void setLightmapSize(int32_t n);

// Where a block's own 0..1 lightmap coordinates land on its page: u = uBase +
// u' x size x cell for a block of size cells, at the scale lightmapSize / page
// edge. The mesh compiler and the shadow decals map through it.
struct LightmapBlockFrame {
  float uBase;
  float vBase;
  float cell;  // one cell's share of the page
};
LightmapBlockFrame lightmapBlockFrame(const LightmapBlock& block);

// Cells along a page's edge: 4 x page edge / lightmap edge (32 by default);
// 0 when the lightmap edge is not positive.
int32_t lightmapGridSize();

// Marks the n x n cells from (x, y) used; n is 1, 2 or 4, any other n marks
// nothing. Cells beyond the map's edge are left out.
void markLightmapCells(uint8_t* map, int32_t x, int32_t y, int32_t n);

// (row << 16) | column of the first free grid point, rows then columns in steps
// of stepY and stepX, or -1. Only the grid point's own cell is tested: blocks
// of one size at multiples of that size make it stand for the whole square.
// Grid points whose square would cross the map's edge are not offered; a null
// map is full.
int32_t findFreeLightmapCell(const uint8_t* map, int32_t stepX, int32_t stepY);

}  // namespace kro
