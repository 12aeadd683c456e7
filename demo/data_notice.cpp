// Data notices and the checked picture load.
#include "demo/data_notice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/file_bytes.h"
#include "foundation/codecs/picture_file_size.h"
#include "foundation/codecs/png.h"
#include "render/textures/picture_files.h"

namespace kro {

namespace {

// What keeps a whole read of file within limit from happening, written into
// text, or readOutcome when the file reads.
const char* readOutcomeOf(const char* file, size_t limit, const char* readOutcome, char* text, size_t size) {
  const FileReadFault fault = fileReadFault(file, limit);
  if (fault == FileReadFault::kNone) return readOutcome;
  describeFileReadFault(fault, limit, text, size);
  return text;
}

bool namesPngFile(const char* path) {
  const size_t length = std::strlen(path);
  return length > 4 && std::strcmp(path + length - 4, ".png") == 0;
}

// The first file the load would try that exists, in found (kPicturePathSize
// + 8 bytes); false when there is none, to tell a missing picture from one
// that cannot be decoded.
bool pictureFileFound(const char* path, char* found) {
  std::snprintf(found, kPicturePathSize + 8, "%s", path);
  if (namesPngFile(path)) return fileExists(path);
  char base[kPicturePathSize];
  const int written = std::snprintf(base, sizeof base, "%s", path);
  if (written < 0 || written >= kPicturePathSize) return false;
  char* dot = std::strrchr(base, '.');
  if (dot != nullptr && dot != base) *dot = '\0';
  for (const char* extension : {"png", "jp2", "j2k"}) {
    std::snprintf(found, kPicturePathSize + 8, "%s.%s", base, extension);
    if (fileExists(found)) return true;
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

void fileNotice(const char* path, size_t limit, const char* readOutcome) {
  char text[64];
  dataNotice(path, readOutcomeOf(path, limit, readOutcome, text, sizeof text));
}

bool loadCheckedPicture(const char* path, int alphaMode, const PictureNeed& need, Image& out) {
  Image picture{};
  const bool loaded = namesPngFile(path) ? loadPng(path, &picture, static_cast<uint8_t>(alphaMode))
                                         : loadImageByName(path, &picture, alphaMode);
  // A notice names the file that was tried, with its extension; a picture
  // that is not there is named as it was asked for.
  char found[kPicturePathSize + 8];
  if (!loaded) {
    char text[64];
    if (pictureFileFound(path, found)) {
      dataNotice(found, readOutcomeOf(found, kMaxPictureFileBytes, "cannot be decoded", text, sizeof text));
    } else {
      dataNotice(path, "not found");
    }
    return false;
  }
  char text[96];
  const char* reason = misfit(picture, need, text, sizeof text);
  if (reason != nullptr) {
    std::free(picture.pixels);
    dataNotice(pictureFileFound(path, found) ? found : path, reason);
    return false;
  }
  out = picture;
  return true;
}

}  // namespace kro
