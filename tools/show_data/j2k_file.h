// JPEG 2000 picture files of the show data generator: lossless, one tile,
// through OpenJPEG, as a .jp2 container or a bare .j2k code stream.
#pragma once
#include <string>

#include "tools/show_data/png_file.h"

namespace kro {

enum class J2kContainer { kJp2, kCodeStream };

// Writes a 3-channel picture; false when it cannot be encoded or written.
bool writeJ2kPicture(const std::string& path, const PictureBuffer& picture, J2kContainer container);

}  // namespace kro
