// The lightmap atlas of a new scene: reset, and for scenes whose lightmaps are
// computed after loading, eight default blocks that unlit faces use.
#include <cstring>

#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr int32_t kLightmapState = 35;
constexpr int32_t kLightmapStateValue = 8;
constexpr int32_t kDefaultBlocks = 8;

// The product is truncated, not rounded, so 0.5 gives 127. Nothing clamps it, so c has to lie
// between 0 and 1.
uint8_t colourByte(float c) { return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0f)); }

void fillImage(uint8_t* image, int32_t texels, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  for (int32_t t = 0; t < texels; ++t) {
    image[4 * t] = r;
    image[4 * t + 1] = g;
    image[4 * t + 2] = b;
    image[4 * t + 3] = a;
  }
}

}  // namespace

// Only the powers of two from 4 to 128 pass: 64 comes back as it is, while 48 or 256 gives
// kDefaultLightmapSize.
int32_t usableLightmapSize(int32_t n) {
  for (int32_t size = 4; size <= 128; size *= 2) {
    if (n == size) return n;
  }
  return kDefaultLightmapSize;
}

void World::createLightmapTexture() {
  if (renderer == nullptr) return;
  const char* const group = renderer->textureGroup();
  // The texture group is cleared while the atlas is rebuilt, then put back for the caller.
  renderer->setTextureGroup(nullptr);
  renderer->freeLightmapAtlas();
  renderer->setState(kLightmapState, kLightmapStateValue);
  setLightmapSize(usableLightmapSize(lightmapSize));
  const Vec4& a = ambientColour;
  const Vec4& s = sunColour2;
  const Vec4& c = ambientColourCopy;
  // Three colours go in: ambient, ambient times sun per channel, and the ambient copy.
  // createLightmapTextures fills blocks 0, 1 and 3 from the same values.
  renderer->resetLayeredLightmapAtlas(a.x, a.y, a.z, a.x * s.x, a.y * s.y, a.z * s.z, c.x, c.y, c.z);
  renderer->setTextureGroup(group);
}

void World::createLightmapTextures() {
  if (renderer == nullptr) return;
  createLightmapTexture();
  const char* const group = renderer->textureGroup();
  renderer->setTextureGroup(nullptr);
  // Seven allocations serve eight blocks: the uploads below address 0 to 7, so block 0 must
  // already exist after the reset and the rest must come out as 1 to 7.
  for (int32_t k = 1; k < kDefaultBlocks; ++k) renderer->allocLightmapBlock4();
  const int32_t n = usableLightmapSize(lightmapSize);
  const int32_t texels = n * n;
  // The shared work buffer is refilled for each distinct image and must hold 4 x n x n bytes,
  // 65536 at size 128.
  uint8_t* const image = workBuffer;
  const Vec4& a = ambientColour;
  const Vec4& s = sunColour2;
  const Vec4& c = ambientColourCopy;
  fillImage(image, texels, colourByte(a.x), colourByte(a.y), colourByte(a.z), 255);
  renderer->uploadLightmapBlock(0, image);
  fillImage(image, texels, colourByte(a.x * s.x), colourByte(a.y * s.y), colourByte(a.z * s.z), 255);
  renderer->uploadLightmapBlock(1, image);
  fillImage(image, texels, 127, 127, 0, 255);
  renderer->uploadLightmapBlock(2, image);
  fillImage(image, texels, colourByte(c.x), colourByte(c.y), colourByte(c.z), 255);
  renderer->uploadLightmapBlock(3, image);
  // Blocks 4 to 7 share one image whose alpha is 0 too, unlike the 255 above.
  std::memset(image, 0, static_cast<size_t>(texels) * 4);
  for (int32_t block = 4; block < kDefaultBlocks; ++block) renderer->uploadLightmapBlock(block, image);
  renderer->setTextureGroup(group);
}

}  // namespace kro
