// The seeded lightmap atlas of made scenes with layer meshes.
#include "tools/scene_maker/maker/made_lightmaps.h"

#include <vector>

#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "world/world.h"

namespace kro {

namespace {

// The atlas cells on a side of the whole-lightmap block.
constexpr int32_t kWholeBlockCells = 4;

bool validCells(int32_t cells) { return cells == 1 || cells == 2 || cells == kWholeBlockCells; }

// Opaque texels of a smooth seeded gradient: lightmaps are soft, and the
// packed forms keep their deltas small.
std::vector<uint8_t> seededBlock(int32_t side, uint32_t seed) {
  std::vector<uint8_t> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
  const uint32_t base[3] = {seed * 37u % 128u, seed * 59u % 128u, seed * 83u % 128u};
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      uint8_t* const t = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4];
      const uint32_t ramp = static_cast<uint32_t>((x + y) * 127 / (2 * side));
      for (int32_t c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(base[c] + ramp);
      t[3] = 255;
    }
  }
  return rgba;
}

}  // namespace

bool addLightmapBlocks(World& w, const LightmapDescription& d) {
  // A size the atlas does not take would be replaced by its default.
  if (w.renderer == nullptr || usableLightmapSize(d.size) != d.size || d.blockCells.empty()) return false;
  for (const int32_t cells : d.blockCells) {
    if (!validCells(cells)) return false;
  }
  Renderer& r = *w.renderer;
  w.lightmapSize = d.size;
  setLightmapSize(d.size);
  // Block 0, the whole lightmap, comes with the reset atlas.
  w.createLightmapTexture();
  r.uploadLightmapBlock(0, seededBlock(d.size, d.seed).data());
  for (size_t i = 0; i < d.blockCells.size(); ++i) {
    const int32_t cells = d.blockCells[i];
    const int32_t block = r.allocLightmapBlock(cells);
    if (block < 0) return false;
    const uint32_t seed = d.seed + 1u + static_cast<uint32_t>(i);
    r.uploadLightmapBlock(block, seededBlock(cells * d.size / kWholeBlockCells, seed).data());
  }
  return true;
}

}  // namespace kro
