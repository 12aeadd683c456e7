// The frame record of lightmap charting: MeshObject::buildLightmapCharts cuts a
// mesh into charts of edge-connected faces facing one way and gives each chart
// a rectangle in its plane; the lightmap computation places its texels by it.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

// One chart's rectangle in the mesh's local coordinates: the texel at
// rectangle coordinates (s, t) in 0..1 lies at origin + s (uEnd - origin) +
// t (vEnd - origin).
struct LightmapChart {
  Vec3 origin;
  Vec3 uEnd;
  Vec3 vEnd;
  Vec3 normal;
  // Full records only: the uv0 steps from the frame's corner vertex B to the
  // vertices A and C that fixed the frame, with z 0.
  Vec3 uvToA;
  Vec3 uvToC;
};

}  // namespace kro
