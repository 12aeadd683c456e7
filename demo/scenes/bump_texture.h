// The normal map of a colour picture: its luminance, squared to stress the
// bright parts, taken as heights.
#pragma once

#include <cstdint>

#include "foundation/codecs/image.h"

namespace kro {

// The height of one RGBA texel: h = floor(L x L / 255) with
// L = trunc(0.3 R + 0.6 G + 0.1 B).
uint8_t bumpHeight(const uint8_t* texel);

// A normal map in texture id of the main manager from a decoded picture of
// four bytes per texel, at strength 4.0.
void makeBumpTexture(const Image& picture, int32_t id);

}  // namespace kro
