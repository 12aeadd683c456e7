// An OBB tree against a sphere tree, in either order: the kind of the OBB node
// chooses among the node, group and tree walks of the collision tests.
#include "physics/contact_turning.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"

namespace kro {

uint32_t EnvPhysic::collideObbTreeSphereTree(uint32_t a, uint32_t b, const ObbNode* node,
                                             uint32_t nodeB, uint32_t mode) {
  if (node == nullptr) return 0;
  switch (node->kind) {
    case 2:
      return obbNodeVsSphereTree(a, b, node, nodeB, mode);
    case 4:
      return obbGroupVsSphereTree(a, b, node, nodeB, mode);
    case 1:
      return obbTreeVsSphereTree(a, b, node, nodeB, mode);
    default:
      return 0;  // a linked leaf is reached only through its group
  }
}

uint32_t EnvPhysic::collideSphereTreeObbTree(uint32_t a, uint32_t b, uint32_t nodeA,
                                             const ObbNode* node, uint32_t mode) {
  const int32_t first = contactCount;
  const uint32_t result = collideObbTreeSphereTree(b, a, node, nodeA, mode);
  // Every contact the walk appended is B's, whatever its result said.
  if (mode == 1) turnContactsToCaller(*this, first, b);
  return result;
}

}  // namespace kro
