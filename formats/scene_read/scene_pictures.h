// Picture work of the scene reader's texture and bump-map sections: the
// optional down-sampling to 256 x 256 and the tone-mapped second copy of a
// material texture.
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kDownsampledSide = 256;

// With the down-sampling load flag, pictures wider or higher than this are
// reduced: each new texel (x', y') averages, per channel (alpha too), the 2 x 2
// texels at (x' w / w', y' h / h'), columns and rows clamped to the last.
// Returns a new malloc picture of min(w, 256) x min(h, 256) texels of
// bytesPerTexel bytes, or null when none is needed or memory runs out.
uint8_t* downsamplePicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerTexel,
                           int32_t* newWidth, int32_t* newHeight);

// The three tone tables of the second texture copies, built for each load:
// trunc(255 (i/255)^4), trunc(i^3 / 65536) and trunc(i^2 / 256), in single
// precision.
void buildToneTables(int32_t tables[3][256]);

// Tone modes of a look word's byte 1: the three tone tables, then the gains of
// bits 16 to 27 (red, green, blue, 4 bits each; 4 keeps a channel, 8 doubles it).
constexpr uint32_t kToneGains = 3;

// The RGBA second copy of count texels: red, green and blue through the mode's
// table, alpha copied. A mode above kToneGains copies the texel as it is.
void toneMapTexels(const uint8_t* source, uint8_t* target, int64_t count, uint32_t lookWord,
                   const int32_t (*toneTables)[256]);

}  // namespace kro
