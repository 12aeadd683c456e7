// Checked picture uploads of the tiges, stars and bouquet scenes.
#include "demo/scenes/kro/kro_scene_textures.h"

#include <cstdio>
#include <cstdlib>

#include "demo/data_notice.h"
#include "demo/scenes/bump_texture.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "world/world.h"

namespace kro {

namespace {

// Loads pictures from paths fixed in the code, hands their pixels to the renderer under fixed
// texture ids and then frees the memory. Both upload helpers take the same path: a checked load,
// the id freed on failure, otherwise the texture created and the pixels released. The two public
// functions run them for one scene's set-up each, and the background one also points the World at
// its reflection texture.
constexpr int32_t kColour = 4;
constexpr int kPlainAlphaMode = 0;

size_t pictureBytes(const Image& picture) {
  // Both sides are widened before the multiplication, so the product is not formed in int32_t; 256
  // x 128 gives 131072 bytes.
  return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * kColour;
}

// A square colour picture into id, the width taken as the size.
bool uploadSquare(const char* path, int32_t id, uint32_t flags, CornerOverlays* size) {
  Image picture{};
  if (!loadCheckedPicture(path, kPlainAlphaMode, PictureNeed{kColour, 1, 0, 0}, picture)) {
    renderer.freeTexture(id);
    return false;
  }
  renderer.createSquareTexture(id, picture.width, picture.pixels, picture.width, static_cast<int32_t>(flags),
                               pictureBytes(picture));
  if (size != nullptr) {
    size->width = picture.width;
    size->height = picture.height;
  }
  std::free(picture.pixels);
  return true;
}

// A colour picture into id at its own size, flags 0; with bumpId >= 0 also
// its normal map.
void uploadPicture(const char* path, int32_t id, int32_t bumpId) {
  Image picture{};
  if (!loadCheckedPicture(path, kPlainAlphaMode, PictureNeed{kColour, 0, 0, 0}, picture)) {
    renderer.freeTexture(id);
    if (bumpId >= 0) renderer.freeTexture(bumpId);
    return;
  }
  renderer.createTexture(id, picture.width, picture.height, picture.pixels, picture.width, picture.height, 0,
                         pictureBytes(picture));
  // The normal map is made from the same pixels, so this has to come before they are freed.
  if (bumpId >= 0) makeBumpTexture(picture, bumpId);
  std::free(picture.pixels);
}

}  // namespace

CornerOverlays prepareSceneBackground(int32_t overlayTop, int32_t overlayBottom) {
  uploadSquare("data/sndfront2", kSceneBackgroundTexture, 0, nullptr);
  // Any non-zero flag becomes 1. The size starts at 0 x 0 because uploadSquare leaves it untouched
  // when the load fails.
  CornerOverlays overlays{overlayTop != 0 ? uint8_t{1} : uint8_t{0}, overlayBottom != 0 ? uint8_t{1} : uint8_t{0}, 0, 0};
  uploadSquare("data/phong3", kScenePhongTexture, kTextureAlpha, &overlays);
  world.reflectionTexture = kScenePhongTexture;
  return overlays;
}

void prepareBouquetPictures() {
  constexpr int32_t kFlowerPictures[] = {0, 1, 2, 3, 4, 5, 7, 8};
  for (int32_t k : kFlowerPictures) {
    char path[32];
    std::snprintf(path, sizeof path, "data/bouquet/tex%d", k);
    uploadPicture(path, k, kBouquetBumpOffset + k);
  }
  uploadPicture("data/phongx", kBouquetPhongTexture, -1);
}

}  // namespace kro
