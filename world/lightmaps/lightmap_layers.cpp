// Image helpers of the lightmap and bump builds: point-sampled reductions of a
// lightmap for small atlas blocks, and the 1-2-1 blur of a byte image.
#include <cstring>
#include <vector>

#include "world/world.h"

namespace kro {

namespace {

// Texel (step r, step c) of the N x N source to (r, c) of the (N/step)² result
// in the work buffer; whole four-byte texels, no averaging.
uint8_t* sampleLayer(const World& w, const uint8_t* image, int32_t step) {
  const int32_t n = usableLightmapSize(w.lightmapSize);
  const int32_t m = n / step;
  for (int32_t r = 0; r < m; ++r) {
    for (int32_t c = 0; c < m; ++c) {
      std::memcpy(w.workBuffer + 4 * (r * m + c), image + 4 * (step * r * n + step * c), 4);
    }
  }
  return w.workBuffer;
}

}  // namespace

uint8_t* halveLightmapLayer(const World& w, const uint8_t* image) { return sampleLayer(w, image, 2); }

uint8_t* quarterLightmapLayer(const World& w, const uint8_t* image) { return sampleLayer(w, image, 4); }

void blurByteImage(uint8_t* image, int32_t width, int32_t height) {
  if (image == nullptr || width <= 0 || height <= 0) return;
  static constexpr int32_t kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> result(bytes);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Neighbours outside the image are left out, not replaced: borders darken.
      int32_t sum = 0;
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t sx = x + dx;
          const int32_t sy = y + dy;
          if (sx < 0 || sx >= width || sy < 0 || sy >= height) continue;
          sum += kWeights[dy + 1][dx + 1] * image[static_cast<size_t>(sy) * width + sx];
        }
      }
      result[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(sum >> 4);
    }
  }
  std::memcpy(image, result.data(), bytes);
}

}  // namespace kro
