// The lightmap atlas: small square lightmaps packed as blocks onto page
// textures, spread over the pages of "B" rotation slots, uploaded with an
// optional copy of their texels, and freed as a whole when a scene is left.
#include <algorithm>
#include <cstring>
#include <vector>

#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "render/textures/texture_manager.h"

namespace kro {
namespace {

// Solid pages of the layered atlas; block pages follow them.
constexpr int32_t kLayerPageCount = 8;
constexpr int kPageSlotCount = 16;

// Rotation slots in use: "B", which its state category keeps in 1 to 15.
int32_t slotCount(Renderer& r) {
  const int32_t slots = r.getSetting("B");
  return slots >= 1 && slots < kPageSlotCount ? slots : 1;
}

// The whole-lightmap block every reset reserves at the top-left of its first page.
void reserveFirstBlock(Renderer& r, int32_t page) {
  markLightmapCells(r.lightmapOccupancy[page], 0, 0, 4);
  r.lightmapBlocks.append(LightmapBlock{page, 0, 0, nullptr, 0, 0, 4, 4});
}

// The block's place on its page in texels.
struct TexelRect {
  int32_t x, y, width, height;
};

TexelRect texelRect(const LightmapBlock& b) {
  return {b.unitX * lightmapSize + b.cellX * lightmapSize / 4, b.unitY * lightmapSize + b.cellY * lightmapSize / 4,
          b.widthCells * lightmapSize / 4, b.heightCells * lightmapSize / 4};
}

// The record of a block index, or null for an index outside the list.
LightmapBlock* blockAt(Renderer& r, int32_t block) {
  if (block < 0 || block >= r.lightmapBlocks.count) return nullptr;
  return &r.lightmapBlocks.getAt(block)->payload;
}

// The block's copy when "V" asks for one (a missing "V" reads as on), made at
// the first upload and reused after; null when no copy is kept.
uint8_t* keptCopy(Renderer& r, LightmapBlock& b, const TexelRect& rect) {
  if (r.getSetting("V") == 0) return nullptr;
  if (b.pixelCopy == nullptr) b.pixelCopy = new uint8_t[static_cast<size_t>(rect.width) * rect.height * 4]();
  return b.pixelCopy;
}

}  // namespace

void Renderer::freeLightmapOccupancy() {
  for (uint8_t*& map : lightmapOccupancy) {
    delete[] map;
    map = nullptr;
  }
}

void Renderer::resetLightmapAtlas(float r, float g, float b) {
  freeLightmapOccupancy();
  fillLightmapSolid(0, r, g, b);
  const int32_t slots = slotCount(*this);
  for (int32_t i = 1; i <= slots; ++i) {
    lightmapPageSlots[i - 1] = i;
    createLightmapPage(i);
  }
  reserveFirstBlock(*this, 1);
  lightmapPageIndex = 1 % slots;
}

void Renderer::resetLayeredLightmapAtlas(float r1, float g1, float b1, float r2, float g2, float b2, float r3,
                                         float g3, float b3) {
  freeLightmapOccupancy();
  fillLightmapSolid(0, r1, g1, b1);
  fillLightmapSolid(1, r2, g2, b2);
  fillLightmapSolid(2, 1.0f, 1.0f, 1.0f);
  fillLightmapSolid(3, r3, g3, b3);
  for (int32_t id = 4; id < kLayerPageCount; ++id) fillLightmapSolid(id, 1.0f, 1.0f, 1.0f);
  lightmapPageIndex = 0;
  const int32_t slots = slotCount(*this);
  for (int32_t i = 0; i < slots; ++i) {
    lightmapPageSlots[i] = kLayerPageCount + i;
    createLightmapPage(kLayerPageCount + i);
  }
  reserveFirstBlock(*this, kLayerPageCount);
  lightmapPageIndex = 1 % slots;
}

int32_t Renderer::allocLightmapBlock4() { return allocLightmapBlock(4); }

int32_t Renderer::allocLightmapBlock(int32_t n) {
  const int32_t slots = slotCount(*this);
  int32_t page = 0;
  if (slots == 1) {
    // The last page of the run that starts at page 1; without page 1 (no
    // reset) the search below finds page 0's missing map full and opens page 1.
    while (page + 1 < kLightmapPageCount && lightmapOccupancy[page + 1] != nullptr) ++page;
  } else {
    page = lightmapPageSlots[lightmapPageIndex];
  }
  int32_t cell = findFreeLightmapCell(lightmapOccupancy[page], n, n);
  if (cell < 0) {
    page += slots;
    // Page ids end at 2047; beyond them the block has nowhere to go.
    if (page >= kLightmapPageCount) return -1;
    if (slots != 1) lightmapPageSlots[lightmapPageIndex] = page;
    createLightmapPage(page);
    cell = findFreeLightmapCell(lightmapOccupancy[page], n, n);
    // A lightmap edge too large for the page leaves no place even on a new one.
    if (cell < 0) return -1;
  }
  lightmapPageIndex = (lightmapPageIndex + 1) % slots;
  const int32_t row = cell >> 16;
  const int32_t column = cell & 0xFFFF;
  markLightmapCells(lightmapOccupancy[page], column, row, n);
  lightmapBlocks.append(LightmapBlock{page, column / 4, row / 4, nullptr, column % 4, row % 4, n, n});
  return lightmapBlocks.count - 1;
}

void Renderer::uploadLightmapBlock(int32_t block, const uint8_t* rgba) {
  LightmapBlock* const b = blockAt(*this, block);
  if (b == nullptr || rgba == nullptr) return;
  const TexelRect rect = texelRect(*b);
  const size_t texels = static_cast<size_t>(std::max(rect.width, 0)) * std::max(rect.height, 0);
  if (uint8_t* const copy = keptCopy(*this, *b, rect)) std::memcpy(copy, rgba, texels * 4);
  std::vector<uint8_t> rgb(texels * 3);
  for (size_t k = 0; k < texels; ++k) {
    rgb[k * 3] = rgba[k * 4];
    rgb[k * 3 + 1] = rgba[k * 4 + 1];
    rgb[k * 3 + 2] = rgba[k * 4 + 2];
  }
  lightmapTextures->updateTextureRect(b->page, rect.x, rect.y, rect.width, rect.height, rgb.data());
}

void Renderer::uploadLightmapBlockRGB(int32_t block, const uint8_t* rgb) {
  LightmapBlock* const b = blockAt(*this, block);
  if (b == nullptr || rgb == nullptr) return;
  const TexelRect rect = texelRect(*b);
  const size_t texels = static_cast<size_t>(std::max(rect.width, 0)) * std::max(rect.height, 0);
  // The copy's fourth bytes keep what they held.
  if (uint8_t* const copy = keptCopy(*this, *b, rect)) {
    for (size_t k = 0; k < texels; ++k) std::memcpy(copy + k * 4, rgb + k * 3, 3);
  }
  lightmapTextures->updateTextureRect(b->page, rect.x, rect.y, rect.width, rect.height, rgb);
}

void Renderer::freeLightmapCopies() {
  for (LinkedList<LightmapBlock>::Node* node = lightmapBlocks.head; node != nullptr; node = node->next) {
    delete[] node->payload.pixelCopy;
    node->payload.pixelCopy = nullptr;
  }
}

void Renderer::freeLightmapAtlas() {
  freeLightmapCopies();
  lightmapBlocks.clear();
  lightmapTextures->destroy();
  freeLightmapOccupancy();
}

}  // namespace kro
