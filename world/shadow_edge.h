// ShadowEdge: one record of the World's edge work list, an outline edge of a
// group of faces facing away from a light, taken into loops by the shadow-tree
// set-up.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

struct ShadowEdge {
  Vec3 a;  // a face corner
  Vec3 b;  // the next corner of the same face
  int32_t neighbour;  // the face across the edge, -1 for none
  int32_t keyA;       // accumulator vertex index of a
  int32_t keyB;       // accumulator vertex index of b
  int32_t used;       // 1 once taken into a loop
  int32_t spare;
};

}  // namespace kro
