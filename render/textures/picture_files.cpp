// Pictures by base name.
#include "render/textures/picture_files.h"

#include <cstdio>
#include <cstring>

#include "foundation/file_bytes.h"
#include "foundation/codecs/j2k.h"
#include "foundation/codecs/png.h"

namespace kro {

bool fileExists(const char* path) {
  // Opened as the whole-file reads open it: a pipe is not waited on. A file
  // that is there but cannot be read exists: its reader tells why.
  return fileReadFault(path, SIZE_MAX) != FileReadFault::kMissing;
}

bool loadImageByName(const char* name, Image* out, int alphaMode) {
  const size_t length = std::strlen(name);
  // A name of 511 characters is the longest accepted, so the copy below fits together with its
  // terminating zero.
  if (length >= size_t(kPicturePathSize)) return false;
  char base[kPicturePathSize];
  std::memcpy(base, name, length + 1);
  // Walks back from the end and stops before index 0: "a.b.png" becomes "a.b", while ".png" keeps
  // its dot and is looked up as ".png.png".
  for (size_t i = length; i-- > 1;) {
    if (base[i] == '.') {
      base[i] = '\0';
      break;
    }
  }
  const char* extensions[] = {"png", "jp2", "j2k"};
  for (const char* extension : extensions) {
    char path[kPicturePathSize];
    const int written = std::snprintf(path, sizeof(path), "%s.%s", base, extension);
    // The extension adds four characters, so a base of 508 or more is refused here rather than
    // opened under a truncated path.
    if (written < 0 || written >= kPicturePathSize) return false;
    if (!fileExists(path)) continue;
    // The first file that exists settles the result. If it fails to decode, the remaining
    // extensions are not tried.
    return extension[0] == 'p' ? loadPng(path, out, uint8_t(alphaMode)) : loadJ2kFile(path, out, uint8_t(alphaMode));
  }
  return false;
}

bool loadImage(const char* name, Image* out, int alphaMode) { return loadImageByName(name, out, alphaMode); }

void copyImageBlock(uint8_t* dest, int32_t destX, int32_t destY, const uint8_t* source, int32_t sourceX,
                    int32_t sourceY, int32_t width, int32_t height, int32_t destStride, int32_t,
                    int32_t sourceStride, int32_t, bool mirror, bool flip) {
  // Nothing is clipped, so the block must lie inside both pictures. Mirroring reads the same
  // columns from the far end: with sourceX 10 and width 4, destination columns 0 to 3 take source
  // columns 13, 12, 11, 10.
  for (int32_t c = 0; c < width; ++c) {
    const int32_t sx = mirror ? sourceX + width - 1 - c : sourceX + c;
    for (int32_t r = 0; r < height; ++r) {
      const int32_t sy = flip ? sourceY + height - 1 - r : sourceY + r;
      std::memcpy(dest + (size_t(destY + r) * size_t(destStride) + size_t(destX + c)) * 4,
                  source + (size_t(sy) * size_t(sourceStride) + size_t(sx)) * 4, 4);
    }
  }
}

}  // namespace kro
