// Checked colour-picture uploads.
#include "demo/scenes/scene_picture_textures.h"

#include <cstdlib>

#include "demo/data_notice.h"
#include "foundation/codecs/image.h"
#include "render/render.h"

namespace kro {

namespace {

// Turns picture files into renderer textures by one path: check and decode, upload, then free the
// pixels. A failed check frees the texture id and returns false before any upload.
constexpr int32_t kColourBytes = 4;

size_t pixelCount(const Image& picture) {
  return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
}

}  // namespace

bool loadColourTexture(int32_t id, const char* path, int alphaMode, int32_t flags) {
  Image picture{};
  if (!loadCheckedPicture(path, alphaMode, PictureNeed{kColourBytes, 0, 0, 0}, picture)) {
    renderer.freeTexture(id);
    return false;
  }
  renderer.createTexture(id, picture.width, picture.height, picture.pixels, picture.width, picture.height, flags,
                         pixelCount(picture) * kColourBytes);
  // The decoded pixels belong to this function, so they are released once the upload call has
  // returned.
  std::free(picture.pixels);
  return true;
}

bool loadSquareColourTexture(int32_t id, const char* path, int alphaMode, int32_t flags, PixelAdjust adjust) {
  Image picture{};
  if (!loadCheckedPicture(path, alphaMode, PictureNeed{kColourBytes, 1, 0, 0}, picture)) {
    renderer.freeTexture(id);
    return false;
  }
  // adjust gets a count of pixels, not bytes: a 256 by 256 picture passes 65536 for 262144 bytes.
  // It runs before the upload so that the texture holds the changed pixels.
  if (adjust != nullptr) adjust(picture.pixels, pixelCount(picture));
  renderer.createSquareTexture(id, picture.width, picture.pixels, picture.width, flags,
                               pixelCount(picture) * kColourBytes);
  std::free(picture.pixels);
  return true;
}

}  // namespace kro
