// The page scene's picture takes a colour from the hour the show started at:
// its darker pixels are tinted by that hour's colour, its bright ones kept.
#pragma once

#include <cstdint>

#include "foundation/codecs/image.h"

namespace kro {

constexpr int32_t kHoursPerDay = 24;

// The tint of each hour, red, green and blue, 0..255.
extern const int32_t hourTint[kHoursPerDay][3];

// Pixels whose lightness 0.3 r + 0.6 g + 0.1 b (truncated) is below this are
// tinted; brighter ones keep their colour.
constexpr int32_t kPageKeptLightness = 200;

// Tints a colour picture (four bytes per pixel) in place: each pixel darker
// than kPageKeptLightness becomes the hour's tint scaled by its lightness
// (tint x L / 255 in integers). Alpha bytes stay. An hour outside 0..23
// leaves the picture as it is.
void tintPagePicture(Image& picture, int32_t hour);

}  // namespace kro
