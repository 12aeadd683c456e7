// Data notices and the checked picture load.
#include "demo/data_notice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/png.h"
#include "render/textures/picture_files.h"

namespace kro {

void showNotice(const char* text) { std::fprintf(stderr, "orvimanta: %s\n", text); }

void dataNotice(const char* path, const char* outcome) { std::fprintf(stderr, "orvimanta: %s: %s\n", path, outcome); }

namespace {

bool namesPngFile(const char* path) {
  const size_t length = std::strlen(path);
  return length > 4 && std::strcmp(path + length - 4, ".png") == 0;
}

// Whether any file the load would try exists, to tell a missing picture from
// one that cannot be decoded.
bool pictureFileFound(const char* path) {
  if (namesPngFile(path)) return fileExists(path);
  char base[kPicturePathSize];
  const int written = std::snprintf(base, sizeof base, "%s", path);
  if (written < 0 || written >= kPicturePathSize) return false;
  char* dot = std::strrchr(base, '.');
  if (dot != nullptr && dot != base) *dot = '\0';
  for (const char* extension : {"png", "jp2", "j2k"}) {
    char candidate[kPicturePathSize + 8];
    std::snprintf(candidate, sizeof candidate, "%s.%s", base, extension);
    if (fileExists(candidate)) return true;
  }
  return false;
}

// The reason the picture does not fit, null when it does.
const char* misfit(const Image& picture, const PictureNeed& need, char* text, size_t size) {
  const int32_t bytes = picture.singleChannel != 0 ? 1 : 4;
  if (need.bytesPerPixel != 0 && bytes != need.bytesPerPixel) {
    return bytes == 1 ? "grey where a colour picture is needed" : "colour where a grey picture is needed";
  }
  if (need.square != 0 && picture.width != picture.height) {
    std::snprintf(text, size, "%d x %d where a square picture is needed", picture.width, picture.height);
    return text;
  }
  if ((need.width != 0 && picture.width != need.width) || (need.height != 0 && picture.height != need.height)) {
    std::snprintf(text, size, "%d x %d where %d x %d is needed", picture.width, picture.height, need.width,
                  need.height);
    return text;
  }
  return nullptr;
}

}  // namespace

bool loadCheckedPicture(const char* path, int alphaMode, const PictureNeed& need, Image& out) {
  Image picture{};
  const bool loaded = namesPngFile(path) ? loadPng(path, &picture, static_cast<uint8_t>(alphaMode))
                                         : loadImageByName(path, &picture, alphaMode);
  if (!loaded) {
    dataNotice(path, pictureFileFound(path) ? "cannot be decoded" : "not found");
    return false;
  }
  char text[96];
  const char* reason = misfit(picture, need, text, sizeof text);
  if (reason != nullptr) {
    std::free(picture.pixels);
    dataNotice(path, reason);
    return false;
  }
  out = picture;
  return true;
}

}  // namespace kro
