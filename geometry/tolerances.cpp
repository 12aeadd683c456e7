/*
 * Holds the tolerances read by code that takes no Tolerances argument, such as
 * buildVertexAdjacency; useTolerances overwrites all three together.
 */
#include "geometry/tolerances.h"

namespace kro {

float coplanarTolerance = Tolerances{}.coplanar;
float coarseTolerance = Tolerances{}.coarse;

void useTolerances(const Tolerances& t) {
  pointTolerance = t.point;
  coplanarTolerance = t.coplanar;
  coarseTolerance = t.coarse;
}

Tolerances tolerancesInUse() { return Tolerances{pointTolerance, coplanarTolerance, coarseTolerance}; }

}  // namespace kro
