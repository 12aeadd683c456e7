// The three tolerances of the mesh code: the point tolerance, the coplanar
// tolerance and the shadow code's coarse one. A scene chooses the plain or the
// fine set; its World keeps it and hands it to every geometry call.
#pragma once

namespace kro {

// A default record holds the plain set, the one a World has before any scene.
struct Tolerances {
  float point = 1e-5f;      // coincident points
  float coplanar = 0.001f;  // coincident vertices and coplanar faces
  float coarse = 0.01f;     // the shadow code's coarse test
};

// What a scene asking for fine tolerances uses.
constexpr Tolerances kFineTolerances{1e-7f, 1e-6f, 1e-4f};

}  // namespace kro
