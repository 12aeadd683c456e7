// Lightmap pages: empty page textures with their occupancy maps, solid pages of
// one colour, and the cell bookkeeping the atlas allocates with.
#include "render/textures/lightmap_pages.h"

#include <vector>

#include "render/colour_pack.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {
namespace {

// Solid pages are small: one colour needs no more.
constexpr int32_t kSolidPageSize = 16;

}  // namespace

// Set this before any page is created. Occupancy maps are allocated for the grid it gives at that
// moment, while marking and searching work the grid out afresh on each call.
int32_t lightmapSize = 16;

void setLightmapSize(int32_t n) { lightmapSize = n; }

LightmapBlockFrame lightmapBlockFrame(const LightmapBlock& block) {
  const float ratio = static_cast<float>(lightmapSize) / static_cast<float>(kLightmapPageSize);
  const float cell = ratio * 0.25f;
  return {static_cast<float>(block.unitX) * ratio + static_cast<float>(block.cellX) * cell,
          static_cast<float>(block.unitY) * ratio + static_cast<float>(block.cellY) * cell, cell};
}

int32_t lightmapGridSize() { return lightmapSize > 0 ? 4 * kLightmapPageSize / lightmapSize : 0; }

void markLightmapCells(uint8_t* map, int32_t x, int32_t y, int32_t n) {
  if (map == nullptr || (n != 1 && n != 2 && n != 4)) return;
  const int32_t grid = lightmapGridSize();
  for (int32_t row = y; row < y + n; ++row) {
    for (int32_t column = x; column < x + n; ++column) {
      if (row >= 0 && row < grid && column >= 0 && column < grid) map[row * grid + column] = 1;
    }
  }
}

int32_t findFreeLightmapCell(const uint8_t* map, int32_t stepX, int32_t stepY) {
  if (map == nullptr || stepX < 1 || stepY < 1) return -1;
  const int32_t grid = lightmapGridSize();
  for (int32_t row = 0; row + stepY <= grid; row += stepY) {
    for (int32_t column = 0; column + stepX <= grid; column += stepX) {
      // Row 3, column 8 comes back as 3 * 65536 + 8 = 196616. A real result is never negative,
      // which leaves -1 free to mean a full map.
      if (map[row * grid + column] == 0) return (row << 16) + column;
    }
  }
  return -1;
}

void Renderer::createLightmapPage(int32_t id) {
  if (id < 0 || id >= kLightmapPageCount) return;
  const std::vector<uint8_t> black(static_cast<size_t>(kLightmapPageSize) * kLightmapPageSize * 4, 0);
  lightmapTextures->createTexture(id, kLightmapPageSize, kLightmapPageSize, black.data(), kLightmapPageSize,
                                  kLightmapPageSize, 0);
  // The grid is read here, so the map's size follows the lightmap edge in force at this call.
  const int32_t grid = lightmapGridSize();
  // A map the id held before belongs to nobody else: give it back.
  delete[] lightmapOccupancy[id];
  // The trailing () zeroes the map, and zero is what findFreeLightmapCell takes for a free cell.
  lightmapOccupancy[id] = new uint8_t[static_cast<size_t>(grid) * grid]();
}

// Leaves the occupancy map alone and only replaces the id's texture. The id is not tested here:
// createTexture refuses one outside its own range.
void Renderer::fillLightmapSolid(int32_t id, float r, float g, float b) {
  const uint8_t texel[4] = {static_cast<uint8_t>(packColourChannel(r)), static_cast<uint8_t>(packColourChannel(g)),
                            static_cast<uint8_t>(packColourChannel(b)), 255};
  std::vector<uint8_t> pixels(static_cast<size_t>(kSolidPageSize) * kSolidPageSize * 4);
  for (size_t at = 0; at < pixels.size(); at += 4) {
    for (int k = 0; k < 4; ++k) pixels[at + k] = texel[k];
  }
  lightmapTextures->createTexture(id, kSolidPageSize, kSolidPageSize, pixels.data(), kSolidPageSize, kSolidPageSize,
                                  0);
}

}  // namespace kro
