// The checked texture loads of the scenes that make their textures from
// colour pictures: each picture is checked before its upload, and a picture
// that cannot be used leaves its texture id free, so that no picture of an
// earlier scene shows through.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

// Changes a picture's four-byte pixels in place before the upload.
using PixelAdjust = void (*)(uint8_t* pixels, size_t pixelCount);

// A colour picture uploaded at its own size as texture id. False, with one
// notice and the id freed, when the picture cannot be used.
bool loadColourTexture(int32_t id, const char* path, int alphaMode, int32_t flags);
// A square colour picture uploaded with its width as size, after adjust when
// given. False, with one notice and the id freed, when it cannot be used.
bool loadSquareColourTexture(int32_t id, const char* path, int alphaMode, int32_t flags, PixelAdjust adjust);

}  // namespace kro
