#include "geometry/tolerances.h"

namespace kro {

float coplanarTolerance = 0.001f;
float coarseTolerance = 0.01f;

}  // namespace kro
