// The synapse scene: a random three-level tree of 343 copies of one mesh
// (data/synapse.3d), each scaled, turned and placed around its parent, the
// whole tree turning slowly in front of a grey background while the camera
// circles.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"

namespace kro {

struct VertexBufferContainer;

constexpr int kSynapseChildren = 18;
// Levels 0 (the root), 1 and 2: a node of level 2 has no children.
constexpr int32_t kSynapseLevels = 3;

struct SynapseNode {
  float size;       // scale of this copy
  Vec3 position;    // offset from the parent's frame
  Vec3 rotation;    // Euler degrees, whole numbers 0 to 359
  int32_t level;
  SynapseNode* children[kSynapseChildren];  // all null at level 2
};

// A node and, below level 2, its 18 children at radius 1.666 x size with
// size 0.666 x size, in random directions. The rotation draws rand() for z,
// then y, then x; each child then draws its two angles. Null from level 3
// on. The caller frees the tree with freeSynapseNode.
SynapseNode* buildSynapseNode(int32_t level, const Vec3& position, float size);
// Frees the children, then the node; null does nothing.
void freeSynapseNode(SynapseNode* node);
// Draws the node's copy under the parent matrix with the textures of its
// level, then its children under the node's own frame without its scale:
// children take the position and turn, not the size.
void drawSynapseNode(const SynapseNode* node, const Matrix4& parent, VertexBufferContainer* container, int32_t env);

// Until second 169; value is not read. False on Escape (or the quit
// message), true otherwise; true at once, after one notice, when
// data/synapse.3d yields no mesh.
bool runSynapseScene(int32_t value);

}  // namespace kro
