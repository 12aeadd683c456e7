// Walks of OBB trees over the node tests: two trees against each other, and a
// tree against a box or sphere body in either order. A missing link (a branch
// without a child, a member list cut short) contributes nothing.
#include "physics/contact_turning.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"

namespace kro {
namespace {

constexpr uint8_t kBranch = 1;
constexpr uint8_t kLeaf = 2;
constexpr uint8_t kLinkedLeaf = 3;
constexpr uint8_t kGroup = 4;

const ObbNode* firstLink(const ObbNode* node) { return node->children[1]; }
const ObbNode* secondLink(const ObbNode* node) { return node->children[2]; }

// The member after this one in a group's list: a linked leaf leads on, any
// other member ends the list.
const ObbNode* nextMember(const ObbNode* member) {
  return member->kind == kLinkedLeaf ? firstLink(member) : nullptr;
}

uint32_t either(uint32_t r1, uint32_t r2) { return (r1 == 1 || r2 == 1) ? 1 : 0; }

// A tree against one body over test(node, mode). Bound tests (mode 0) append
// nothing; with turnFor set, each node test made in the caller's mode has its
// contacts turned before the walk goes on.
template <typename Test>
uint32_t walkAgainstBody(EnvPhysic& env, const ObbNode* node, uint32_t mode, const Test& test,
                         bool mirrored, uint32_t callerB) {
  if (node == nullptr) return 0;
  const auto own = [&]() {
    const int32_t c0 = env.contactCount;
    const uint32_t r = test(node, mode);
    if (mirrored && mode == 1 && env.contactCount > c0) turnContactsToCaller(env, c0, callerB);
    return r;
  };
  const auto walk = [&](const ObbNode* next) {
    return walkAgainstBody(env, next, mode, test, mirrored, callerB);
  };
  switch (node->kind) {
    case kGroup:
      return test(node, 0) == 1 ? walk(firstLink(node)) : 0;
    case kLinkedLeaf: {
      const uint32_t r1 = own();
      return either(r1, walk(firstLink(node)));
    }
    case kLeaf:
      return own();
    default: {
      if (test(node, 0) != 1) return 0;
      const uint32_t r1 = walk(firstLink(node));
      return either(r1, walk(secondLink(node)));
    }
  }
}

}  // namespace

uint32_t EnvPhysic::collideObbTrees(uint32_t a, uint32_t b, const ObbNode* nodeA,
                                    const ObbNode* nodeB, uint32_t mode, uint32_t depth) {
  if (nodeA == nullptr || nodeB == nullptr) return 0;
  const uint8_t ka = nodeA->kind;
  const uint8_t kb = nodeB->kind;
  const bool aBranchOrLeaf = ka == kBranch || ka == kLeaf;
  const bool bBranchOrLeaf = kb == kBranch || kb == kLeaf;
  if (ka == kLeaf && kb == kLeaf) return obbNodeVsObbNode(a, b, nodeA, nodeB, mode);
  if (ka == kGroup && bBranchOrLeaf) return obbGroupVsNode(a, b, nodeA, nodeB, mode, depth);
  if (aBranchOrLeaf && kb == kGroup) return nodeVsObbGroup(a, b, nodeA, nodeB, mode, depth);
  if (aBranchOrLeaf && bBranchOrLeaf) return obbBranchVsBranch(a, b, nodeA, nodeB, mode, depth);
  if (ka == kGroup && kb == kGroup) return obbGroupVsObbGroup(a, b, nodeA, nodeB, mode, depth);
  return 0;  // a linked leaf is reached only through its group
}

uint32_t EnvPhysic::obbBranchVsBranch(uint32_t a, uint32_t b, const ObbNode* nodeA,
                                      const ObbNode* nodeB, uint32_t mode, uint32_t depth) {
  if (nodeA == nullptr || nodeB == nullptr) return 0;
  const bool leafA = nodeA->kind == kLeaf;
  const bool leafB = nodeB->kind == kLeaf;
  if (leafA && leafB) return obbNodeVsObbNode(a, b, nodeA, nodeB, mode);
  if (obbNodeVsObbNode(a, b, nodeA, nodeB, 0) != 1) return 0;
  // Even depths descend A, odd depths B; a leaf is never descended into.
  const bool even = depth % 2 == 0;
  if ((even && !leafA) || (!even && leafB)) {
    const uint32_t r1 = obbBranchVsBranch(a, b, firstLink(nodeA), nodeB, mode, depth + 1);
    return either(r1, obbBranchVsBranch(a, b, secondLink(nodeA), nodeB, mode, depth + 1));
  }
  const uint32_t r1 = obbBranchVsBranch(a, b, nodeA, firstLink(nodeB), mode, depth + 1);
  return either(r1, obbBranchVsBranch(a, b, nodeA, secondLink(nodeB), mode, depth + 1));
}

uint32_t EnvPhysic::obbGroupVsNode(uint32_t a, uint32_t b, const ObbNode* nodeA,
                                   const ObbNode* nodeB, uint32_t mode, uint32_t) {
  if (nodeA == nullptr || nodeB == nullptr || nodeA->kind != kGroup) return 0;
  if (nodeB->kind == kBranch) {
    if (obbNodeVsObbNode(a, b, nodeA, nodeB, 0) != 1) return 0;
    const uint32_t r1 = obbGroupVsNode(a, b, nodeA, firstLink(nodeB), mode, 0);
    return either(r1, obbGroupVsNode(a, b, nodeA, secondLink(nodeB), mode, 0));
  }
  if (nodeB->kind != kLeaf) return 0;
  // The group's own box is not tested against a leaf; the first touching member ends the walk.
  uint32_t r = 0;
  for (const ObbNode* m = firstLink(nodeA); m != nullptr && r == 0; m = nextMember(m)) {
    r = obbNodeVsObbNode(a, b, m, nodeB, mode);
  }
  return r;
}

uint32_t EnvPhysic::nodeVsObbGroup(uint32_t a, uint32_t b, const ObbNode* nodeA,
                                   const ObbNode* nodeB, uint32_t mode, uint32_t) {
  if (nodeA == nullptr || nodeB == nullptr || nodeB->kind != kGroup) return 0;
  if (nodeA->kind == kBranch) {
    if (obbNodeVsObbNode(a, b, nodeA, nodeB, 0) != 1) return 0;
    const uint32_t r1 = nodeVsObbGroup(a, b, firstLink(nodeA), nodeB, mode, 0);
    return either(r1, nodeVsObbGroup(a, b, secondLink(nodeA), nodeB, mode, 0));
  }
  if (nodeA->kind != kLeaf) return 0;
  uint32_t r = 0;
  for (const ObbNode* m = firstLink(nodeB); m != nullptr && r == 0; m = nextMember(m)) {
    r = obbNodeVsObbNode(a, b, nodeA, m, mode);
  }
  return r;
}

uint32_t EnvPhysic::obbGroupVsObbGroup(uint32_t a, uint32_t b, const ObbNode* nodeA,
                                       const ObbNode* nodeB, uint32_t mode, uint32_t) {
  if (nodeA == nullptr || nodeB == nullptr) return 0;
  if (nodeA->kind != kGroup || nodeB->kind != kGroup) return 0;
  if (obbNodeVsObbNode(a, b, nodeA, nodeB, 0) != 1) return 0;
  for (const ObbNode* ma = firstLink(nodeA); ma != nullptr; ma = nextMember(ma)) {
    for (const ObbNode* mb = firstLink(nodeB); mb != nullptr; mb = nextMember(mb)) {
      if (obbNodeVsObbNode(a, b, ma, mb, mode) != 0) return 1;
    }
  }
  return 0;
}

uint32_t EnvPhysic::obbTreeVsBox(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  const auto test = [&](const ObbNode* n, uint32_t m) { return obbNodeVsBox(a, b, n, m); };
  return walkAgainstBody(*this, node, mode, test, false, b);
}

uint32_t EnvPhysic::boxVsObbTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  const auto test = [&](const ObbNode* n, uint32_t m) { return obbNodeVsBox(b, a, n, m); };
  return walkAgainstBody(*this, node, mode, test, true, b);
}

uint32_t EnvPhysic::obbTreeVsSphere(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  const auto test = [&](const ObbNode* n, uint32_t m) { return obbNodeVsSphereProp(a, b, n, m); };
  return walkAgainstBody(*this, node, mode, test, false, b);
}

uint32_t EnvPhysic::sphereVsObbTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  const auto test = [&](const ObbNode* n, uint32_t m) { return obbNodeVsSphereProp(b, a, n, m); };
  return walkAgainstBody(*this, node, mode, test, true, b);
}

}  // namespace kro
