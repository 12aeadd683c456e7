// Pictures by base name: the file test, the loader that tries ".png", ".jp2"
// and ".j2k" in turn, and the block copy between pictures. Scenes, scripts and
// the scene world name pictures without their format.
#pragma once
#include <cstdint>

#include "foundation/codecs/image.h"

namespace kro {

// Names and the paths made from them stay below this many characters.
inline constexpr int kPicturePathSize = 512;

// True when there is a file at path, whatever its kind and whether or not it
// can be read: only a missing one is not there.
bool fileExists(const char* path);

// Cuts the name at its last '.' (unless that is its first character), then
// decodes the first of "<name>.png", "<name>.jp2", "<name>.j2k" that exists,
// passing alphaMode on to the decoder. False, with *out untouched, when none
// exists, when it fails to decode, or when the name is too long.
bool loadImageByName(const char* name, Image* out, int alphaMode);
bool loadImage(const char* name, Image* out, int alphaMode);

// Copies a width x height block of 4-byte pixels from (sourceX, sourceY) to
// (destX, destY), mirrored left-right and/or flipped top-bottom. Strides are in
// pixels; the two heights are not used.
void copyImageBlock(uint8_t* dest, int32_t destX, int32_t destY, const uint8_t* source, int32_t sourceX,
                    int32_t sourceY, int32_t width, int32_t height, int32_t destStride, int32_t destHeight,
                    int32_t sourceStride, int32_t sourceHeight, bool mirror, bool flip);

}  // namespace kro
