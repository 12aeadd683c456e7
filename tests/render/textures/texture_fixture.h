// A fresh Renderer on a device for the texture, camera and 2D batch tests, with
// the texels of a texture level read back as words and RGBA test pictures.
#pragma once

#include <cstring>
#include <vector>

#include "platform/testing.h"
#include "render/textures/texture_manager.h"
#include "tests/render/renderer_on_device.h"

namespace kro {

class RendererTest : public RendererOnDevice {
 protected:
  // A texel of a texture level: 2-byte formats widen to their 16-bit word.
  static uint32_t texel(IDirect3DTexture9* texture, UINT level, UINT x, UINT y) {
    IDirect3DSurface9* const surface = texture->levels[level].get();
    uint32_t word = 0;
    std::memcpy(&word, surface->pixel(x, y), surface->bytesPerPixel);
    return word;
  }
};

// A picture of width x height RGBA texels from colour(x, y) = 0xRRGGBBAA.
template <typename Colour>
std::vector<uint8_t> rgbaPicture(int32_t width, int32_t height, Colour colour) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = uint8_t(c >> 24);
      p[1] = uint8_t(c >> 16);
      p[2] = uint8_t(c >> 8);
      p[3] = uint8_t(c);
    }
  }
  return pixels;
}

}  // namespace kro
