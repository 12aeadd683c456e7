// KeyFrameIndex: the key frames of a chunk load's staged nodes found by their
// frame, so that a node's keys read in time linear in their count. The nodes'
// key lists stay the data, in their order; the index only points into them.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "world/skeleton/anim_node.h"

namespace kro {

class KeyFrameIndex {
 public:
  // The first key of this frame from the head of the node's key list, else a
  // new key of the frame at its tail.
  KeyedListNode<AnimKey>* findOrAdd(AnimNode& node, int32_t frame);
  // Makes room for `more` frames about to be looked up on the node.
  void reserve(AnimNode& node, uint32_t more);
  // Forgets every node (their lists are left alone).
  void clear() { nodes.clear(); }

 private:
  struct NodeKeys {
    std::unordered_map<int32_t, KeyedListNode<AnimKey>*> byFrame;
    // The list as the index last saw it. A list that anything else changed
    // (keys copied in, the list cleared or swapped) is indexed again whole.
    const KeyedListNode<AnimKey>* head = nullptr;
    const KeyedListNode<AnimKey>* tail = nullptr;
    int32_t count = 0;
  };

  // The node's index, in step with its list.
  NodeKeys& keysOf(AnimNode& node);

  std::unordered_map<const AnimNode*, NodeKeys> nodes;
};

}  // namespace kro
