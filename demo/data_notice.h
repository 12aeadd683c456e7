// Notices about the show's data: one line on stderr for each file a scene
// cannot use, and the checked picture load the scenes read their pictures
// with, so that a missing or unfitting picture is told, never read past.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/codecs/image.h"
#include "foundation/notices.h"

namespace kro {

// The notice of a file that gave its reader nothing: what keeps a whole read
// of it within limit bytes from happening (not found, not a regular file,
// too large, unreadable), or readOutcome when the file itself reads.
void fileNotice(const char* path, size_t limit, const char* readOutcome);

// What the user of a picture will read from it. Zero fields ask nothing.
struct PictureNeed {
  int32_t bytesPerPixel;  // 4 (colour) or 1 (grey)
  uint8_t square;         // 1: width equal to height
  int32_t width;
  int32_t height;
};

// Loads the picture (a path ending in ".png" as that file, any other name by
// base name: ".png", ".jp2", ".j2k") and checks it against need. On any
// failure it tells one notice, frees what it decoded and answers false with
// out untouched; on success out holds the picture and the caller frees its
// pixels.
bool loadCheckedPicture(const char* path, int alphaMode, const PictureNeed& need, Image& out);

}  // namespace kro
