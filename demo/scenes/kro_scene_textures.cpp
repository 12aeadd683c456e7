// Checked picture uploads of the tiges, stars and bouquet scenes.
#include "demo/scenes/kro_scene_textures.h"

#include <cstdio>
#include <cstdlib>

#include "demo/data_notice.h"
#include "demo/scenes/bump_texture.h"
#include "render/renderer.h"
#include "render/texture_manager.h"
#include "world/world.h"

namespace kro {

namespace {

// Turns picture files into renderer textures under fixed ids and reports the size of those that
// are drawn as corner overlays. Each upload loads and checks the picture, creates the texture and
// frees the pixels; a failed load frees the id instead. The helpers differ on failure:
// uploadPicture writes a size of 0 x 0, while uploadSquare leaves the caller's value alone.
constexpr int32_t kColour = 4;
// The alpha mode of the overlay pictures; the others take the reader's default.
constexpr int kOverlayAlphaMode = 2;
constexpr int kPlainAlphaMode = 0;

size_t pictureBytes(const Image& picture) {
  return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * kColour;
}

// A square colour picture into id, the width taken as the size.
bool uploadSquare(const char* path, int32_t id, uint32_t flags, OverlaySize* size) {
  Image picture{};
  if (!loadCheckedPicture(path, kPlainAlphaMode, PictureNeed{kColour, 1, 0, 0}, picture)) {
    renderer.freeTexture(id);
    return false;
  }
  renderer.createSquareTexture(id, picture.width, picture.pixels, picture.width, static_cast<int32_t>(flags),
                               pictureBytes(picture));
  if (size != nullptr) *size = OverlaySize{static_cast<float>(picture.width), static_cast<float>(picture.height)};
  std::free(picture.pixels);
  return true;
}

// A colour picture into id at its own size; with bumpId >= 0 also its normal map.
void uploadPicture(const char* path, int alphaMode, int32_t id, uint32_t flags, int32_t bumpId, OverlaySize* size) {
  Image picture{};
  if (!loadCheckedPicture(path, alphaMode, PictureNeed{kColour, 0, 0, 0}, picture)) {
    renderer.freeTexture(id);
    // The normal map goes with its colour picture, so that an older one does not stay behind under
    // bumpId.
    if (bumpId >= 0) renderer.freeTexture(bumpId);
    if (size != nullptr) *size = OverlaySize{0.0f, 0.0f};
    return;
  }
  renderer.createTexture(id, picture.width, picture.height, picture.pixels, picture.width, picture.height,
                         static_cast<int32_t>(flags), pictureBytes(picture));
  // Reads the loaded picture, so it must run before the pixels are freed below.
  if (bumpId >= 0) makeBumpTexture(picture, bumpId);
  if (size != nullptr) *size = OverlaySize{static_cast<float>(picture.width), static_cast<float>(picture.height)};
  std::free(picture.pixels);
}

}  // namespace

OverlaySize prepareSceneBackground() {
  uploadSquare("data/sndfront2", kSceneBackgroundTexture, 0, nullptr);
  // Zeroed here because uploadSquare writes the size only on success; a failed load thus answers 0
  // x 0.
  OverlaySize size{0.0f, 0.0f};
  uploadSquare("data/phong3", kScenePhongTexture, kTextureAlpha, &size);
  world.reflectionTexture = kScenePhongTexture;
  return size;
}

void prepareBouquetPictures() {
  constexpr int32_t kFlowerPictures[] = {0, 1, 2, 3, 4, 5, 7, 8};
  for (int32_t k : kFlowerPictures) {
    char path[32];
    // The longest path, such as "data/bouquet/tex7", takes 17 characters and a terminator, well
    // within 32 bytes. For k = 7 the picture goes into texture 7 and its normal map into
    // kBouquetBumpOffset + 7.
    std::snprintf(path, sizeof path, "data/bouquet/tex%d", k);
    uploadPicture(path, kPlainAlphaMode, k, 0, kBouquetBumpOffset + k, nullptr);
  }
  uploadPicture("data/phongx", kPlainAlphaMode, kBouquetPhongTexture, 0, -1, nullptr);
}

OverlaySize prepareOverlayPicture(const char* path) {
  OverlaySize size{0.0f, 0.0f};
  // The -1 asks for no normal map. Each call reuses the same texture id, so a later overlay
  // picture takes the place of an earlier one.
  uploadPicture(path, kOverlayAlphaMode, kCornerOverlayTexture, kTextureAlpha, -1, &size);
  return size;
}

}  // namespace kro
