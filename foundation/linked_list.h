// LinkedList: the engine's doubly linked list of payloads held by value in heap
// nodes, with a cached cursor that turns index loops into linear walks. Used for
// draw caches, lightmap blocks, dirty rectangles, mesh loops, BSP work lists,
// the shader translator's output lines and the script compiler's messages.
#pragma once

#include <cstdint>

#include "foundation/list_links.h"

namespace kro {

template <typename T>
struct LinkedListNode {
  T payload;
  LinkedListNode* next;
  LinkedListNode* prev;
};

template <typename T>
class LinkedList {
 public:
  using Node = LinkedListNode<T>;

  Node* head = nullptr;
  Node* tail = nullptr;
  // Walking position: the node the recording getAt returned last, and the
  // position of the walks that some owners run over their lists themselves.
  Node* current = nullptr;
  int32_t count = 0;
  // -1: no cursor. Every add or remove drops the cursor and leaves cursorNode
  // as it was; cursorNode means something only while cursorIndex is not -1.
  int32_t cursorIndex = -1;
  Node* cursorNode = nullptr;

  LinkedList() = default;
  // Nodes own their payloads; copying a list would share them.
  LinkedList(const LinkedList&) = delete;
  LinkedList& operator=(const LinkedList&) = delete;
  ~LinkedList() { clear(); }

  // The node at index, walked from the cursor (when there is none, from the
  // nearer end, so that indexing right after an append does not walk the whole
  // list); a walk past either end stops at the last or first node. The cursor
  // records the requested index even when the walk stopped early. Null, and no
  // cursor, on an empty list.
  Node* getAt(int index) {
    if (head == nullptr) {
      cursorIndex = -1;
      return nullptr;
    }
    Node* node = head;
    int at = 0;
    if (cursorIndex >= 0) {
      node = cursorNode;
      at = cursorIndex;
    } else if (index >= count / 2) {
      node = tail;
      at = count - 1;
    }
    for (; at < index && node->next != nullptr; ++at) node = node->next;
    for (; at > index && node->prev != nullptr; --at) node = node->prev;
    cursorNode = node;
    cursorIndex = index;
    return node;
  }

  // getAt that also leaves the node found (or null) in current; the hole
  // splicing of boundary loops continues its own walk from there.
  Node* getAtRecording(int index) {
    current = getAt(index);
    return current;
  }

  // A new tail node holding a copy of payload.
  Node* append(const T& payload) { return link(new Node{payload, nullptr, nullptr}); }

  // A new tail node whose payload is default-initialised: class payloads run
  // their constructor (an empty inner list), plain fields are left unset.
  Node* append() {
    Node* const node = new Node;
    node->next = nullptr;
    return link(node);
  }

  // Appends a four-word payload (a plane, a rectangle) from its four values.
  template <typename W>
  Node* append4(W a, W b, W c, W d) {
    return append(T{a, b, c, d});
  }

  void pushFront(const T& payload) {
    Node* const node = new Node{payload, head, nullptr};
    if (head != nullptr) {
      head->prev = node;
    } else {
      tail = node;
    }
    head = node;
    ++count;
    cursorIndex = -1;
  }

  void popBack() {
    cursorIndex = -1;
    if (count <= 0) return;
    Node* const node = tail;
    tail = node->prev;
    if (tail != nullptr) {
      tail->next = nullptr;
    } else {
      head = nullptr;
    }
    delete node;
    --count;
    if (count == 0) head = tail = nullptr;
  }

  // Removes the node at index, walking from the head: 0 or less removes the
  // head, an index past the tail removes nothing.
  void removeAt(int index) {
    cursorIndex = -1;
    if (count < 1) return;
    Node* node = head;
    for (int at = 0; at < index; ++at) {
      node = node->next;
      if (node == nullptr) return;
    }
    if (node == tail) {
      popBack();
      return;
    }
    if (node == head) {
      head = node->next;
      head->prev = nullptr;
    } else {
      node->prev->next = node->next;
      node->next->prev = node->prev;
    }
    delete node;
    --count;
  }

  // Deletes every node. A payload that owns an inner list frees it in its own
  // destructor, so inner lists go with their node.
  void clear() {
    deleteChain(head);
    head = tail = nullptr;
    count = 0;
    cursorIndex = -1;
  }

 private:
  Node* link(Node* node) {
    linkAtTail(head, tail, node);
    ++count;
    cursorIndex = -1;
    return node;
  }
};

}  // namespace kro
