/*
 * Frees a sphere tree's nodes; a second call does nothing more.
 */
#include "physics/sphere_tree.h"

#include <cstdlib>

namespace kro {

void SphereTree::clear() {
  nodeCount = 0;
  if (nodes != nullptr) std::free(nodes);
  nodes = nullptr;
}

}  // namespace kro
