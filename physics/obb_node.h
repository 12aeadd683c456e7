// One oriented box of a body's bounding-box tree, in the mesh's local frame.
// The tree builder makes them on the heap; the body owns its tree and frees it
// with Prop::freeObbTree.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

struct ObbNode {
  // 2 leaf, 1 branch; the collision tests also accept 3 (linked leaf) and 4 (group).
  uint8_t kind;
  Vec3 centre;
  Vec3 axes[3];
  Vec3 halfExtents;
  Vec3 negHalfExtents;
  // Null when absent; a branch fills the second and third.
  ObbNode* children[3];
};

}  // namespace kro
