// PNG writing of captured frames.
#include "platform/backend/capture.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kro {

bool prepareCaptureFolder(const std::string& folder, std::string* why) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    *why = error.message();
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

bool writeFramePng(const char* path, const uint32_t* pixels, int width, int height, int pitchBytes) {
  if (pixels == nullptr || width <= 0 || height <= 0 || pitchBytes < width * 4) return false;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool written = false;
  // libpng reports errors by longjmp; nothing with a destructor is created below.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(y) * pitchBytes);
      for (int x = 0; x < width; ++x) {
        row[x * 3 + 0] = static_cast<png_byte>(line[x] >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(line[x] >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(line[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && written;
}

}  // namespace kro
