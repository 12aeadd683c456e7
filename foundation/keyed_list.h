// KeyedList: a doubly linked list without cursor whose nodes carry an integer
// key beside their payload. Holds animation nodes keyed by frame number, the
// per-light solid BSP caches and the distinct face marks of the normal passes.
#pragma once

#include <cstdint>

#include "foundation/list_links.h"

namespace kro {

template <typename T>
struct KeyedListNode {
  T payload;
  int32_t key;
  KeyedListNode* next;
  KeyedListNode* prev;
};

template <typename T>
class KeyedList {
 public:
  using Node = KeyedListNode<T>;

  Node* head = nullptr;
  Node* tail = nullptr;
  int32_t count = 0;

  KeyedList() = default;
  KeyedList(const KeyedList&) = delete;
  KeyedList& operator=(const KeyedList&) = delete;
  ~KeyedList() { clear(); }

  // A new tail node with this key. Its payload is default-initialised: class
  // payloads run their constructor, a plain word is left for the caller to set
  // through tail.
  void append(int32_t key) {
    Node* const node = new Node;
    node->key = key;
    node->next = nullptr;
    linkAtTail(head, tail, node);
    ++count;
  }

  // The first node with this key from the head, appended when there is none.
  Node* findOrAppend(int32_t key) {
    for (Node* node = head; node != nullptr; node = node->next) {
      if (node->key == key) return node;
    }
    append(key);
    return tail;
  }

  // Deletes every node; each payload's destructor runs with its node.
  void clear() {
    deleteChain(head);
    head = tail = nullptr;
    count = 0;
  }
};

}  // namespace kro
