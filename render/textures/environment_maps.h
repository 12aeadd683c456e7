// Environment maps: one picture (a cube cross, or a strip of four squares that
// is first rebuilt as a cross) resampled into two latitude-longitude pictures.
// The script built-in loadEnvironment uploads them as textures 1100 and 1101.
#pragma once
#include <cstdint>

namespace kro {

// Loads the picture at path by base name and fills *a with (R, G, B, alpha) and
// *b with (R*R/256, G*G/256, B*B/256, alpha), both size x size pixels of 4 bytes,
// malloc'ed and owned by the caller. False, with *a and *b null, when the
// picture cannot be loaded, is grey, or size is not positive.
bool buildEnvironmentMaps(int32_t size, const char* path, int32_t alpha, uint8_t** a, uint8_t** b);

}  // namespace kro
