// KeyFrameIndex: a hash of frame to key beside each node's key list.
#include "formats/objects/key_frame_index.h"

namespace kro {

KeyFrameIndex::NodeKeys& KeyFrameIndex::keysOf(AnimNode& node) {
  NodeKeys& keys = nodes[&node];
  const KeyedList<AnimKey>& list = node.nodeKeys;
  if (list.head != keys.head || list.tail != keys.tail || list.count != keys.count) {
    keys.byFrame.clear();
    keys.byFrame.reserve(static_cast<size_t>(list.count));
    // emplace keeps the first key of a frame, as a walk from the head finds it.
    for (KeyedListNode<AnimKey>* k = list.head; k != nullptr; k = k->next) keys.byFrame.emplace(k->key, k);
    keys.head = list.head;
    keys.tail = list.tail;
    keys.count = list.count;
  }
  return keys;
}

void KeyFrameIndex::reserve(AnimNode& node, uint32_t more) {
  NodeKeys& keys = keysOf(node);
  keys.byFrame.reserve(keys.byFrame.size() + more);
}

KeyedListNode<AnimKey>* KeyFrameIndex::findOrAdd(AnimNode& node, int32_t frame) {
  NodeKeys& keys = keysOf(node);
  const auto found = keys.byFrame.find(frame);
  if (found != keys.byFrame.end()) return found->second;
  KeyedListNode<AnimKey>* const added = node.addKey(frame);
  // The key is in the list before the index names it: should the index fail
  // to grow, the list is still whole and the next lookup indexes it again.
  keys.byFrame.emplace(frame, added);
  keys.head = node.nodeKeys.head;
  keys.tail = added;
  keys.count = node.nodeKeys.count;
  return added;
}

}  // namespace kro
