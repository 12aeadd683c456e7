// PNG writer of the show data generator: 8-bit non-interlaced pictures through
// libpng, with no time chunk, so that two runs write the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kro {

// libpng's colour types, the only ones the show's readers take at 8 bits.
enum PngColourType : int32_t {
  kPngGrey = 0,
  kPngColour = 2,
  kPngPalette = 3,
  kPngColourAlpha = 6,
};

// Pixels of a picture to write: channels bytes a pixel (1 grey or palette
// index, 3 colour, 4 colour with alpha), rows top to bottom.
struct PictureBuffer {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;
  std::vector<uint8_t> pixels;

  PictureBuffer(int32_t w, int32_t h, int32_t c)
      : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * c) {}
  uint8_t* at(int32_t x, int32_t y) {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * channels;
  }
  const uint8_t* at(int32_t x, int32_t y) const {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * channels;
  }
};

// Writes the picture; palette (3 bytes an entry) only for kPngPalette.
// False when the file cannot be written.
bool writePngFile(const std::string& path, const PictureBuffer& picture, PngColourType type,
                  const std::vector<uint8_t>& palette = {});

}  // namespace kro
