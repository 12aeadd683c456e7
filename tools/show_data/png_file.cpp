/*
 * Checks that a picture's channels, size and palette suit the colour type, then streams it row by
 * row through libpng into a file. The outer function owns the file handle and the inner one the
 * libpng structs, so a libpng error unwinds to the inner function and the file is still closed.
 */
#include "tools/show_data/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace kro {

namespace {

int32_t channelsOf(PngColourType type) {
  switch (type) {
    case kPngGrey:
    case kPngPalette:
      return 1;
    case kPngColour:
      return 3;
    case kPngColourAlpha:
      return 4;
  }
  return 0;
}

// libpng reports errors by longjmp; everything it owns is released by the caller.
bool writeRows(FILE* file, const PictureBuffer& picture, PngColourType type, const std::vector<uint8_t>& palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in any later call lands back here with a nonzero value. The same branch serves
  // a failed info struct, as the destroy call accepts a null info.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8, type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  if (type == kPngPalette) {
    // Three bytes make one entry, and an incomplete last triple is dropped: 7 bytes give 2
    // entries.
    for (size_t i = 0; i + 2 < palette.size(); i += 3) entries.push_back({palette[i], palette[i + 1], palette[i + 2]});
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  }
  png_write_info(png, info);
  for (int32_t y = 0; y < picture.height; ++y) png_write_row(png, picture.at(0, y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePngFile(const std::string& path, const PictureBuffer& picture, PngColourType type,
                  const std::vector<uint8_t>& palette) {
  if (picture.channels != channelsOf(type) || picture.width < 1 || picture.height < 1) return false;
  // One to 256 entries of three bytes, as many as an 8-bit index can reach.
  if (type == kPngPalette && (palette.size() < 3 || palette.size() > 768)) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = writeRows(file, picture, type, palette);
  // fclose stands first so that it runs even after a failed write. It also flushes buffered bytes,
  // so a full disk may show only here.
  return std::fclose(file) == 0 && written;
}

}  // namespace kro
