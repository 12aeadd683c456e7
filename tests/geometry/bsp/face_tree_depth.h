// Depth of a built face tree, for the tests that check how a tree was split.
#pragma once

#include <algorithm>

#include "geometry/bsp/face_tree.h"

namespace kro {

// Levels below the root of the deepest leaf.
inline int depthOf(const FaceTreeNode* node) {
  if (node == nullptr || node->kind == kFaceTreeLeaf) return 0;
  return 1 + std::max(depthOf(node->front), depthOf(node->back));
}

}  // namespace kro
