// Sphere trees of bodies: a flat node array whose last node is the root. The
// collision tests read them; the body owns the node array.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "foundation/math/vec.h"

namespace kro {

constexpr uint16_t kNoSphereChild = 0xFFFF;

struct SphereTreeNode {
  Vec3 centre;  // body frame
  float radius;
  uint16_t children[3];  // kNoSphereChild for none
  int8_t level;
};

struct SphereTree {
  uint32_t nodeCount;
  SphereTreeNode* nodes;  // C-runtime block

  // Frees the node array and empties the tree; the record itself stays.
  // Inline with the body record that calls it (see physics/prop.h).
  void clear() {
    nodeCount = 0;
    if (nodes != nullptr) std::free(nodes);
    nodes = nullptr;
  }
};

}  // namespace kro
