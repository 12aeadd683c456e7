// The mosaic scene, played three times in a row: one flat world object of
// data/mosaic_low.kro cut into its pieces, coloured after a palette picture,
// flying together into the mosaic seen from above and apart again.
#pragma once

#include <cstdint>

namespace kro {

// Part 0, 1 or 2: world object k, data/mosaic(k + 1).png, the camera angle
// and the fly-in path. The part lasts mosaicTimeShare x 15 frame-time units
// of its own clock. False on Escape or the quit message, true at its end; a
// part whose scene, object or palette cannot be used is told and skipped
// (true at once).
bool runMosaicScene(int32_t part);

}  // namespace kro
