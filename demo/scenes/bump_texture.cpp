// makeBumpTexture: heights from a colour picture, then the Renderer's normal map.
#include "demo/scenes/bump_texture.h"

#include <vector>

#include "render/renderer.h"

namespace kro {

namespace {
// Turns a colour picture into one height byte per texel and hands the heights to the Renderer,
// which makes the normal map from them.
constexpr float kBumpTextureBumpStrength = 4.0f;
}  // namespace

uint8_t bumpHeight(const uint8_t* texel) {
  const int32_t l = static_cast<int32_t>(0.3f * static_cast<float>(texel[0]) + 0.6f * static_cast<float>(texel[1]) +
                                         0.1f * static_cast<float>(texel[2]));
  // L is at most 255, so the result fits a byte. Texel (100, 200, 50) gives L = 30 + 120 + 5 = 155
  // and height 24025 / 255 = 94.
  return static_cast<uint8_t>(l * l / 255);
}

void makeBumpTexture(const Image& picture, int32_t id) {
  const size_t texels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  std::vector<uint8_t> heights(texels);
  for (size_t i = 0; i < texels; ++i) heights[i] = bumpHeight(picture.pixels + i * 4);
  renderer.createNormalMap(id, heights.data(), picture.width, picture.height, kBumpTextureBumpStrength);
}

}  // namespace kro
