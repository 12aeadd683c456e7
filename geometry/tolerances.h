// The three tolerances of the mesh code: the point tolerance (foundation's
// mathEpsilon), the coplanar tolerance and the shadow code's coarse one. A
// scene chooses the plain or the fine set and its World keeps it; the mesh
// code reads the values last put in use.
#pragma once

#include "foundation/math/math_globals.h"

namespace kro {

// A default record holds the plain set, the one in use before any scene.
struct Tolerances {
  float point = 1e-5f;      // coincident points
  float coplanar = 0.001f;  // coincident vertices and coplanar faces
  float coarse = 0.01f;     // the shadow code's coarse test
};

// What a scene asking for fine tolerances uses.
constexpr Tolerances kFineTolerances{1e-7f, 1e-6f, 1e-4f};

// The values in use; the program writes them only through useTolerances.
extern float coplanarTolerance;
extern float coarseTolerance;

// Puts the record's values in use for every later geometry call.
void useTolerances(const Tolerances& t);

// The record of the values in use, for the callers that do not yet hold their
// World's record and hand it down.
Tolerances tolerancesInUse();

}  // namespace kro
