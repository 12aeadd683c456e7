// Walks of sphere trees: tree against tree, against sphere and capsule bodies,
// under an OBB node, group or tree of the other body, and against a fixed
// triangle or a plane. A node is tested as an explicit sphere where the walk
// treats it as a leaf; inner nodes are pruned by a cheap test first.
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"

namespace kro {
namespace {

// The node of a body's tree at index, or null when the body has no tree or the
// index is not below the node count (kNoSphereChild among them). Child indices
// are unsigned: one from 32,768 up is a real index, not a negative one.
const SphereTreeNode* sphereNode(const Prop& owner, uint32_t index) {
  const SphereTree* tree = owner.sphereTree;
  if (tree == nullptr || tree->nodes == nullptr || index >= tree->nodeCount) return nullptr;
  return &tree->nodes[index];
}

Vec3 worldCentre(const Prop& owner, const SphereTreeNode& node) {
  return times(node.centre, owner.world);
}

// Levels and the world's threshold compare as signed values.
bool below(int8_t level, int32_t threshold) { return static_cast<int32_t>(level) < threshold; }

// One tree against something else: isLeaf(level), leaf(c, r, mode) and
// descend(c, r) (the pruning test of inner nodes). Missing children add nothing.
template <typename IsLeaf, typename Leaf, typename Descend>
uint32_t walkTree(const Prop& owner, uint32_t index, uint32_t mode, const IsLeaf& isLeaf,
                  const Leaf& leaf, const Descend& descend) {
  const SphereTreeNode* node = sphereNode(owner, index);
  if (node == nullptr) return 0;
  const Vec3 c = worldCentre(owner, *node);
  if (isLeaf(node->level)) return leaf(c, node->radius, mode);
  if (!descend(c, node->radius)) return 0;
  uint32_t sum = 0;
  for (const uint16_t child : node->children) {
    sum += walkTree(owner, child, mode, isLeaf, leaf, descend);
  }
  return sum > 0 ? 1 : 0;
}

}  // namespace

uint32_t EnvPhysic::sphereTreeVsSphereTree(uint32_t a, uint32_t b, uint32_t nodeA, uint32_t nodeB,
                                           uint32_t mode, uint32_t depth) {
  if (depth == 0) leastDepth = 0.0f;
  const Prop& ownerA = *props[a];
  const Prop& ownerB = *props[b];
  const SphereTreeNode* na = sphereNode(ownerA, nodeA);
  const SphereTreeNode* nb = sphereNode(ownerB, nodeB);
  if (na == nullptr || nb == nullptr) return 0;
  const Vec3 ca = worldCentre(ownerA, *na);
  const Vec3 cb = worldCentre(ownerB, *nb);
  const int32_t threshold = static_cast<int32_t>(sphereTreeLevel);
  if (below(na->level, threshold) && below(nb->level, threshold)) {
    return sphereVsSphere(a, b, ca.x, ca.y, ca.z, na->radius, cb.x, cb.y, cb.z, nb->radius, mode);
  }
  if (!(na->radius + nb->radius > norm(sub(ca, cb)))) return 0;
  // Alternate the split side by depth; a side already below the threshold is not split.
  const bool splitA = depth % 2 == 0 ? !below(na->level, threshold) : below(nb->level, threshold);
  uint32_t any = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32_t r = splitA
                           ? sphereTreeVsSphereTree(a, b, na->children[k], nodeB, mode, depth + 1)
                           : sphereTreeVsSphereTree(a, b, nodeA, nb->children[k], mode, depth + 1);
    if (r == 1) any = 1;
  }
  return any;
}

uint32_t EnvPhysic::sphereTreeVsSphere(uint32_t a, uint32_t b, uint32_t nodeA, uint32_t mode) {
  const Prop& sphere = *props[b];
  const int32_t threshold = static_cast<int32_t>(sphereTreeLevel);
  return walkTree(
      *props[a], nodeA, mode, [&](int8_t level) { return below(level, threshold); },
      [&](const Vec3& c, float r, uint32_t m) { return sphereVsSphereProp(a, b, c.x, c.y, c.z, r, m); },
      [&](const Vec3& c, float r) {
        return r + sphere.boundingRadius > norm(sub(sphere.position, c));
      });
}

uint32_t EnvPhysic::sphereVsSphereTree(uint32_t a, uint32_t b, uint32_t nodeB, uint32_t mode) {
  const int32_t threshold = static_cast<int32_t>(sphereTreeLevel);
  const auto leaf = [&](const Vec3& c, float r, uint32_t m) {
    return spherePropVsSphere(a, b, c.x, c.y, c.z, r, m);
  };
  return walkTree(
      *props[b], nodeB, mode, [&](int8_t level) { return below(level, threshold); }, leaf,
      [&](const Vec3& c, float r) { return leaf(c, r, 0) != 0; });
}

uint32_t EnvPhysic::capsuleVsSphereTree(uint32_t a, uint32_t b, uint32_t nodeB, uint32_t mode) {
  const int32_t threshold = static_cast<int32_t>(sphereTreeLevel);
  const auto leaf = [&](const Vec3& c, float r, uint32_t m) {
    return capsuleVsSphere(a, b, c.x, c.y, c.z, r, m);
  };
  return walkTree(
      *props[b], nodeB, mode, [&](int8_t level) { return below(level, threshold); }, leaf,
      [&](const Vec3& c, float r) { return leaf(c, r, 0) != 0; });
}

uint32_t EnvPhysic::obbNodeVsSphereTree(uint32_t a, uint32_t b, const ObbNode* node,
                                        uint32_t nodeB, uint32_t mode) {
  const auto leaf = [&](const Vec3& c, float r, uint32_t m) {
    return obbNodeVsSphere(a, b, node, c.x, c.y, c.z, r, m);
  };
  return walkTree(
      *props[b], nodeB, mode, [](int8_t level) { return level == 1; }, leaf,
      [&](const Vec3& c, float r) { return leaf(c, r, 0) != 0; });
}

uint32_t EnvPhysic::obbGroupVsSphereTree(uint32_t a, uint32_t b, const ObbNode* node,
                                         uint32_t nodeB, uint32_t mode) {
  if (node == nullptr || node->kind != 4) return 0;
  if (obbNodeVsSphereTree(a, b, node, nodeB, 0) != 1) return 0;
  // The members up to the one of kind 2; a list cut short ends at the missing link.
  uint32_t sum = 0;
  for (const ObbNode* m = node->children[1]; m != nullptr; m = m->children[1]) {
    sum += obbNodeVsSphereTree(a, b, m, nodeB, mode);
    if (m->kind == 2) break;
  }
  return sum > 0 ? 1 : 0;
}

uint32_t EnvPhysic::obbTreeVsSphereTree(uint32_t a, uint32_t b, const ObbNode* node,
                                        uint32_t nodeB, uint32_t mode) {
  if (node == nullptr) return 0;
  if (node->kind == 2) return obbNodeVsSphereTree(a, b, node, nodeB, mode);
  if (obbNodeVsSphereTree(a, b, node, nodeB, 0) != 1) return 0;
  const uint32_t r1 = obbTreeVsSphereTree(a, b, node->children[1], nodeB, mode);
  const uint32_t r2 = obbTreeVsSphereTree(a, b, node->children[2], nodeB, mode);
  return (r1 == 1 || r2 == 1) ? 1 : 0;
}

uint32_t EnvPhysic::sphereTreeVsTriangle(uint32_t body, uint32_t node, const MeshFace* face,
                                         uint32_t mode, uint8_t flatEdges) {
  const auto leaf = [&](const Vec3& c, float r, uint32_t m) {
    return sphereVsTriangle(c.x, c.y, c.z, r, face, m, flatEdges);
  };
  return walkTree(
      *props[body], node, mode, [](int8_t level) { return below(level, 2); }, leaf,
      [&](const Vec3& c, float r) { return leaf(c, r, 0) != 0; });
}

uint32_t EnvPhysic::sphereTreeVsPlane(uint32_t body, uint32_t node, uint32_t planeIndex,
                                      uint32_t mode) {
  const Plane& plane = planes[planeIndex];
  return walkTree(
      *props[body], node, mode, [](int8_t level) { return below(level, 2); },
      [&](const Vec3& c, float r, uint32_t m) { return sphereVsPlane(c.x, c.y, c.z, r, planeIndex, m); },
      [&](const Vec3& c, float r) { return r > plane.distance(c.x, c.y, c.z); });
}

}  // namespace kro
