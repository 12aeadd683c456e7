// The page store of the lightmap atlas: the page and lightmap edges, and the
// occupancy maps' cell marking and free-cell search. Pages themselves are made
// by Renderer::createLightmapPage and Renderer::fillLightmapSolid.
#pragma once

#include <cstdint>

namespace kro {

// Page edge in texels.
inline constexpr int32_t kLightmapPageSize = 128;
// Lightmap edge in texels: one lightmap covers 4 x 4 cells. Shared with the
// mesh compiler; scenes set it.
extern int32_t lightmapSize;
void setLightmapSize(int32_t n);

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
