// The largest picture file the PNG and JPEG 2000 file decoders read; the
// checked picture load of the demo tells a larger file by it.
#pragma once
#include <cstddef>

#include "foundation/codecs/image.h"

namespace kro {

// Twice the largest picture's pixels stored plainly (16384 x 16384 x 4 bytes):
// room for any PNG or JPEG 2000 coding of a picture the decoders accept. A
// larger file is refused unread.
inline constexpr size_t kMaxPictureFileBytes = size_t(2) * kMaxImageSide * kMaxImageSide * 4;

}  // namespace kro
