// Material pictures for made scenes: an RGB picture drawn from a seed and
// encoded as PNG through libpng, so that the same seed gives the same bytes,
// and the bump maps' height fields.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

// Empty when width or height is not positive.
std::vector<uint8_t> seededPicturePng(int32_t width, int32_t height, uint32_t seed);

// A height field of width x height bytes (one per texel) from a seed: smooth
// ridges whose direction and phase the seed picks. Empty when a side is not
// positive.
std::vector<uint8_t> seededHeightField(int32_t width, int32_t height, uint32_t seed);

}  // namespace kro
