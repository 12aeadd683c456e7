// The seeded picture: smooth gradients with a little grain, which both PNG
// and JPEG 2000 keep well.
#include "tools/scene_maker/maker/seeded_picture.h"

#include <png.h>

namespace kro {

namespace {

uint32_t nextGrain(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return (s >> 8) % 8;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

}  // namespace

std::vector<uint8_t> seededPicturePng(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // One blue tint per picture: noise in it would cost the JPEG 2000 form.
  const uint32_t tint = (seed >> 24) % 64;
  // libpng reports its errors by longjmp; nothing here needs unwinding.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t grain = nextGrain(seed);
      row[3 * x] = static_cast<uint8_t>(x * 255 / width + grain);
      row[3 * x + 1] = static_cast<uint8_t>(y * 255 / height / 2 + grain);
      row[3 * x + 2] = static_cast<uint8_t>(128 + grain + tint);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> seededHeightField(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // A triangle wave of period 128 along a seeded direction: heights change by
  // at most two steps per texel, which the JPEG 2000 form keeps well.
  const uint32_t kx = seed % 2;
  const uint32_t ky = 1 + (seed / 2) % 2;
  const uint32_t phase = (seed >> 8) % 128;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t t = (static_cast<uint32_t>(x) * kx + static_cast<uint32_t>(y) * ky + phase) % 128;
      const uint32_t ridge = t < 64 ? t : 127 - t;
      out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(96 + ridge);
    }
  }
  return out;
}

}  // namespace kro
