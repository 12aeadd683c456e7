// The images of a material's bump textures, computed from its height bytes:
// the normal map, the sun-lit material picture, the flat map carrying the
// blurred height and the horizon map. The World's bump build uploads them;
// tests check them byte for byte.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

// Normal map of the w x h heights, four bytes per texel (x, y, z, alpha); the
// neighbours wrap around the edges. Alpha is the height less 32, at least 0.
void makeNormalMap(const uint8_t* height, int32_t w, int32_t h, uint8_t* out);
// The W x Hm picture lit by the sun through the w x h normal map and tinted
// by ambient; the picture's alpha is kept.
void makeSunLitImage(const uint8_t* picture, int32_t pictureWidth, int32_t pictureHeight, const uint8_t* normalMap,
                     int32_t w, int32_t h, const Vec3& sunDirection, const Vec4& ambient, uint8_t* out);
// (128, 128, 255, height) per texel.
void makeFlatHeightMap(const uint8_t* height, int32_t w, int32_t h, uint8_t* out);
// Per texel and per direction (+x, +y, -x, -y, one channel each) the cosine of
// the steepest rise within seven texels, wrapping; 255 where none rises. The
// fourth direction reacts to lower neighbours instead.
void makeHorizonMap(const uint8_t* height, int32_t w, int32_t h, uint8_t* out);

}  // namespace kro
