// Whether the eight-lane pixel paths run: the lane width rasterSetLaneLimit
// allows, and FMA beside AVX2.
#include "platform/d3d9/raster/wide_lanes.h"

#include "platform/d3d9/raster/depth_stencil_walk.h"

namespace kro {

bool wideLanesEnabled() {
  static const bool fma = __builtin_cpu_supports("fma");
  return fma && rasterLaneWidth() == 8;
}

}  // namespace kro
