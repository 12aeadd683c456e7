// The metaball scene: a blob of forty metaballs, rebuilt every drawn frame as
// the phases of its balls drift apart, inside a textured dome, seen by a
// camera that circles it. Uses its own MetaballField, neither the World nor
// the scene player.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

class MetaballField;

constexpr int32_t kMetaBallCount = 40;

// Places the forty balls for scene time u and rebuilds the field's surface.
void placeMetaballs(MetaballField& field, float u);

// The lighting reference of the liquid: 5 x (sin p cos q, sin q, cos p cos q)
// with p and q the single-precision pi and -pi/8, evaluated in double.
Vec3 metaLightReference();

// Runs until second 233. True at the end (after putting stages 0 and 1 back
// and clearing the Escape key word) and on Space; false on Escape (or once
// the quit message was taken). The environment maps stay unlit afterwards.
bool runMetaScene();

}  // namespace kro
