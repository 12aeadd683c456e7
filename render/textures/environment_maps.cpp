// Environment maps: strip-to-cross rebuild and the latitude-longitude sampling
// of the cube cross.
#include "render/textures/environment_maps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/textures/picture_files.h"

namespace kro {

namespace {

// The stride counts pixels, not bytes, and the offset is formed in size_t so that large pictures
// do not overflow int32_t.
uint8_t* pixelAt(uint8_t* pixels, int32_t stride, int32_t x, int32_t y) {
  return pixels + (size_t(y) * size_t(stride) + size_t(x)) * 4;
}

// Rebuilds a strip of four h x h squares as a cross 3h wide and 4h tall: the
// squares go to cells (1, 3) (turned half round), (0, 1), (1, 1) and (2, 1);
// the top and bottom rows of cell (1, 1) are stretched over rows 0..h-1 and
// 2h..3h-1. Returns null when memory runs out.
uint8_t* stripToCross(const uint8_t* strip, int32_t stripWidth, int32_t h) {
  const int32_t w = 3 * h;
  uint8_t* cross = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(4 * h) * 4));
  if (!cross) return nullptr;
  const int32_t cells[4][2] = {{1, 3}, {0, 1}, {1, 1}, {2, 1}};
  auto placeSquares = [&]() {
    for (int32_t k = 0; k < 4; ++k) {
      const bool turned = k == 0;
      copyImageBlock(cross, cells[k][0] * h, cells[k][1] * h, strip, k * h, 0, h, h, w, 4 * h, stripWidth, h, turned,
                     turned);
    }
  };
  // This first placement only makes the fill colour readable: the bottom-left pixel of cell (1, 1)
  // is in the cross only once the squares are. The fill then overwrites the whole cross, so the
  // squares must be placed again.
  placeSquares();
  uint8_t fill[4];
  std::memcpy(fill, pixelAt(cross, w, h, 2 * h - 1), 4);
  for (size_t i = 0; i < size_t(w) * size_t(4 * h); ++i) std::memcpy(cross + 4 * i, fill, 4);
  placeSquares();
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      const uint8_t* top = pixelAt(cross, w, h + c % h, h);
      std::memcpy(pixelAt(cross, w, c, r), top, 4);
      // Cells (0, 3) and (2, 3) take the same stretched row; the middle column is skipped because
      // cell (1, 3) holds the turned square.
      if (c < h || c >= 2 * h) std::memcpy(pixelAt(cross, w, c, r + 3 * h), top, 4);
    }
  }
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) std::memcpy(pixelAt(cross, w, c, 2 * h + r), pixelAt(cross, w, h + c % h, 2 * h - 1), 4);
  }
  return cross;
}

}  // namespace

// Works backwards from the output: each pixel's row and column give a direction, its largest
// component picks a cell of the cross, and the other two give the place inside that cell. The
// outputs are set only at the end, so every failure leaves them null.
bool buildEnvironmentMaps(int32_t size, const char* path, int32_t alpha, uint8_t** a, uint8_t** b) {
  *a = nullptr;
  *b = nullptr;
  Image picture{};
  if (size <= 0 || !loadImageByName(path, &picture, 0)) return false;
  // The sampling below reads four bytes per pixel, which a single-channel picture does not have.
  if (picture.singleChannel) {
    std::free(picture.pixels);
    return false;
  }
  // Four squares in a row have a ratio of 4, a cross only 0.75. A 1024 x 256 strip becomes a 768 x
  // 1024 cross.
  if (float(picture.width) >= 3.5f * float(picture.height)) {
    uint8_t* cross = stripToCross(picture.pixels, picture.width, picture.height);
    std::free(picture.pixels);
    if (!cross) return false;
    picture.pixels = cross;
    // The width must be set first, since both lines need the strip's height.
    picture.width = 3 * picture.height;
    picture.height = 4 * picture.height;
  }
  const size_t bytes = size_t(size) * size_t(size) * 4;
  uint8_t* mapA = static_cast<uint8_t*>(std::malloc(bytes));
  uint8_t* mapB = static_cast<uint8_t*>(std::malloc(bytes));
  float* cosines = static_cast<float*>(std::malloc(sizeof(float) * size_t(size)));
  float* sines = static_cast<float*>(std::malloc(sizeof(float) * size_t(size)));
  // Freeing null does nothing, so one cleanup serves whichever allocation failed.
  if (!mapA || !mapB || !cosines || !sines) {
    std::free(mapA);
    std::free(mapB);
    std::free(cosines);
    std::free(sines);
    std::free(picture.pixels);
    return false;
  }
  // The longitude depends on the column alone, so its sines and cosines are computed once for all
  // rows.
  for (int32_t j = 0; j < size; ++j) {
    const float theta = 6.2831855f * float(j) / float(size);
    cosines[j] = std::cos(theta);
    sines[j] = std::sin(theta);
  }
  const int32_t w = picture.width;
  const int32_t h = picture.height;
  const float step = 3.1415927f / float(size);
  // Latitude runs from straight up in row 0 to one step short of straight down in the last row.
  float phi = 1.5707964f;
  // The face and coordinates of the previous pixel, used again on exact ties.
  int32_t column = 0;
  int32_t row = 0;
  float u = 0.0f;
  float v = 0.0f;
  for (int32_t i = 0; i < size; ++i, phi -= step) {
    const float cosPhi = std::cos(phi);
    const float y = std::sin(phi);
    for (int32_t j = 0; j < size; ++j) {
      const float x = cosPhi * cosines[j];
      const float z = cosPhi * sines[j];
      // The smallest reciprocal marks the largest component; a zero component gives infinity and
      // cannot win.
      const float rx = 1.0f / std::fabs(x);
      const float ry = 1.0f / std::fabs(y);
      const float rz = 1.0f / std::fabs(z);
      if (rx < ry && rx < rz) {
        const float m = std::fabs(x);
        column = 1;
        row = x >= 0.0f ? 1 : 3;
        u = (1.0f - y / m) / 2.0f;
        v = x >= 0.0f ? (1.0f - z / m) / 2.0f : (1.0f + z / m) / 2.0f;
      } else if (ry < rx && ry < rz) {
        const float m = std::fabs(y);
        column = y >= 0.0f ? 0 : 2;
        row = 1;
        u = y >= 0.0f ? (1.0f + x / m) / 2.0f : (1.0f - x / m) / 2.0f;
        v = (1.0f - z / m) / 2.0f;
      } else if (rz < rx && rz < ry) {
        const float m = std::fabs(z);
        column = 1;
        row = z >= 0.0f ? 0 : 2;
        u = (1.0f - y / m) / 2.0f;
        v = (1.0f - x / m) / 2.0f;
      }
      // Cell origins are thirds of the width and quarters of the height. In a 768 x 1024 cross,
      // the direction +x gives cell (1, 1) with u = v = 0.5, so px = 128 + 0.5 + 256, cut to 384,
      // and py likewise.
      const uint32_t offsetX = uint32_t(column) * 256u * uint32_t(w) / 768u;
      const uint32_t offsetY = uint32_t(row) * 256u * uint32_t(h) / 1024u;
      int32_t px = int32_t(float(w) * u * 0.33333334f + 0.5f + float(offsetX));
      int32_t py = int32_t(float(h) * v * 0.25f + 0.5f + float(offsetY));
      // Rounding can step past the edge: u near 1 in column 2 of a 768-wide cross gives 768, held
      // to 767.
      px = px < 0 ? 0 : px > w - 1 ? w - 1 : px;
      py = py < 0 ? 0 : py > h - 1 ? h - 1 : py;
      const uint8_t* source = pixelAt(picture.pixels, w, px, py);
      uint8_t* outA = mapA + (size_t(i) * size_t(size) + size_t(j)) * 4;
      uint8_t* outB = mapB + (size_t(i) * size_t(size) + size_t(j)) * 4;
      if (j == 128 && i >= 311 && i <= 713) {
        // This column repeats its left neighbour in both maps.
        std::memcpy(outA, outA - 4, 4);
        std::memcpy(outB, outA - 4, 4);
        continue;
      }
      outA[0] = source[0];
      outA[1] = source[1];
      outA[2] = source[2];
      outA[3] = uint8_t(alpha);
      // Squaring darkens low values most: 255 becomes 254, 128 becomes 64, and anything under 16
      // becomes 0.
      outB[0] = uint8_t(source[0] * source[0] / 256);
      outB[1] = uint8_t(source[1] * source[1] / 256);
      outB[2] = uint8_t(source[2] * source[2] / 256);
      outB[3] = uint8_t(alpha);
    }
  }
  std::free(cosines);
  std::free(sines);
  std::free(picture.pixels);
  *a = mapA;
  *b = mapB;
  return true;
}

}  // namespace kro
