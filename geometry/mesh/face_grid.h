// The coarse cell grid (at most 4 x 4 x 4) over a mesh body's local box that the
// triangle-mesh collision tests read. One heap block, owned by the body that
// stores it (Prop::faceGrid) and deleted with it.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

struct FaceGridCell {
  Vec3 centre;  // local
  float radius;
  // 1 for a cell in use after the build; the collision tests rewrite it per test.
  uint8_t near;
  Vec3 worldCentre;  // written by the collision tests
};

struct FaceGrid {
  int32_t counts[3];  // cells along x, y and z, each 1 to 4
  // Index ix + 4 * iy + 16 * iz; only the cells below the counts are in use.
  FaceGridCell cells[64];
};

}  // namespace kro
