// The bump textures of the materials: a normal map for every material, the
// sun-lit picture, and with subdivided layers the blurred height and the
// horizon map; a flat map for each material in use that brought none.
#include <cstdlib>
#include <vector>

#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "world/lightmaps/bump_images.h"
#include "world/world.h"

namespace kro {

namespace {

// Texture ids of material n's bump textures: n plus these.
constexpr int32_t kNormalMapIds = 128;
constexpr int32_t kHeightMapIds = 256;
constexpr int32_t kHorizonMapIds = 384;
constexpr int32_t kSunLitIds = 640;
constexpr int32_t kFlatBumpSize = 16;
constexpr int kHeightBlurs = 4;

}  // namespace

void World::replaceTexture(int32_t id, int32_t width, int32_t height, const uint8_t* pixels) {
  if (renderer == nullptr) return;
  if (renderer->textureExists(id)) renderer->freeTexture(id);
  renderer->createTexture(id, width, height, pixels, width, height, static_cast<int32_t>(kTextureAlpha));
}

void World::buildBumpMap(int32_t n, const uint8_t* height, int32_t w, int32_t h) {
  if (lightmapsOn == 0 || n < 0 || n >= kMaxMaterials || height == nullptr || w <= 0 || h <= 0) return;
  const size_t texels = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> image(4 * texels);
  makeNormalMap(height, w, h, image.data());
  replaceTexture(n + kNormalMapIds, w, h, image.data());

  // A file may carry a bump map for a material without a picture: then there
  // is nothing to light.
  const MaterialImage& picture = materialTextures[n];
  if (bumpSunTextures != 0 && picture.pixels != nullptr && picture.width > 0 && picture.height > 0) {
    std::vector<uint8_t> lit(4 * static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    makeSunLitImage(picture.pixels, picture.width, picture.height, image.data(), w, h, sunDirection, ambientColour,
                    lit.data());
    replaceTexture(n + kSunLitIds, picture.width, picture.height, lit.data());
  }

  if (subdivideLayers != 0) {
    std::vector<uint8_t> blurred(height, height + texels);
    for (int k = 0; k < kHeightBlurs; ++k) blurByteImage(blurred.data(), w, h);
    makeFlatHeightMap(blurred.data(), w, h, image.data());
    replaceTexture(n + kHeightMapIds, w, h, image.data());
    makeHorizonMap(blurred.data(), w, h, image.data());
    replaceTexture(n + kHorizonMapIds, w, h, image.data());
  } else {
    freeTextureId(n + kHeightMapIds);
    freeTextureId(n + kHorizonMapIds);
  }
}

void World::ensureBumpMap(int32_t n) {
  if (n < 0 || n >= kMaxMaterials) return;
  MaterialImage& bump = materialBumpMaps[n];
  if (bump.used != 0) return;
  bump.pixels = static_cast<uint8_t*>(std::calloc(kFlatBumpSize * kFlatBumpSize, 1));
  bump.width = kFlatBumpSize;
  bump.height = kFlatBumpSize;
  bump.used = 1;
  buildBumpMap(n, bump.pixels, kFlatBumpSize, kFlatBumpSize);
}

void World::ensureAllBumpMaps() {
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    if (materialTextures[n].used != 0 && materialBumpMaps[n].used == 0) ensureBumpMap(n);
  }
}

}  // namespace kro
