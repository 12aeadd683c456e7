/*
 * Puts a node in its empty state and appends key frames to it, returning the new list node so the
 * caller can fill its key.
 */
#include "world/skeleton/anim_node.h"

namespace kro {

AnimNode::AnimNode()
    : nodeName(nullptr), nodeKind(0), nodeLink(-1), nodeMesh(nullptr), nodeContainers{}, nodeFrames(nullptr),
      nodeFrameCount(0), nodeTransforms{}, meshInfo0(0), meshInfo1(0), frameCount(0), morphCount(0), nodeFlag(0), nodeWord(0) {
  for (Matrix4& m : nodeMatrices) m.setIdentity();
}

KeyedListNode<AnimKey>* AnimNode::addKey(int32_t frame) {
  nodeKeys.append(frame);
  return nodeKeys.tail;
}

}  // namespace kro
