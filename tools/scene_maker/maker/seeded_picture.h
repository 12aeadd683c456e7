// Material pictures for made scenes: an RGB picture drawn from a seed and
// encoded as PNG through libpng, so that the same seed gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

// Empty when width or height is not positive.
std::vector<uint8_t> seededPicturePng(int32_t width, int32_t height, uint32_t seed);

}  // namespace kro
