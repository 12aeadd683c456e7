// The tolerances of the mesh code beside pointTolerance (foundation's
// mathEpsilon). The World sets all three for each scene; every operation reads
// the current values.
#pragma once

#include "foundation/math_globals.h"

namespace kro {

// Coincident vertices and coplanar faces: 0.001, 1e-6 for fine scenes.
extern float coplanarTolerance;
// The shadow code's coarse test: 0.01, 1e-4 for fine scenes.
extern float coarseTolerance;

}  // namespace kro
