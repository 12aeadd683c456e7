// KeyedRecordList: a doubly linked list of zeroed records, one per integer key,
// that remembers where its last search stopped. The mesh compiler groups faces
// by key with it; runs of faces with the same key are found at once.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/list_links.h"

namespace kro {

// The user's 64 bytes of one key.
struct KeyedRecord {
  uint8_t bytes[64];
  void clear() { std::memset(bytes, 0, sizeof(bytes)); }
};

template <typename Record>
struct KeyedRecordNode {
  Record record;
  int32_t key;
  KeyedRecordNode* next;
  KeyedRecordNode* prev;
};

// Keys stay unique but are not kept in order: a new key goes to the end the
// search walked to. Any plain record works; every new one starts as all zeros.
template <typename Record>
class KeyedRecordListOf {
  static_assert(std::is_trivially_copyable<Record>::value, "records are plain bytes, zeroed when made");

 public:
  using Node = KeyedRecordNode<Record>;

  Node* head = nullptr;
  Node* tail = nullptr;
  Node* cursor = nullptr;  // where the last search stopped; null before the first
  int32_t count = 0;

  KeyedRecordListOf() = default;
  KeyedRecordListOf(const KeyedRecordListOf&) = delete;
  KeyedRecordListOf& operator=(const KeyedRecordListOf&) = delete;
  ~KeyedRecordListOf() { deleteChain(head); }

  // A new tail node with a zeroed record and this key.
  void append(int32_t key) {
    Node* const node = makeNode(key);
    linkAtTail(head, tail, node);
    ++count;
  }

  // The node of key, made when the key is new. The walk starts at the cursor
  // and heads towards the key's side of it; the insertions leave the cursor
  // where the walk stopped.
  Node* findOrInsert(int32_t key) {
    if (head == nullptr) {
      append(key);
      return tail;
    }
    Node* node = cursor != nullptr ? cursor : head;
    if (cursor != nullptr && node->key > key) {
      while (node->key != key && node->prev != nullptr) node = node->prev;
    } else {
      while (node->key != key && node->next != nullptr) node = node->next;
    }
    cursor = node;
    if (node->key == key) return node;
    if (node->next == nullptr) {
      append(key);
      return tail;
    }
    // Only a backward walk stops at a node that has a next: the head.
    Node* const first = makeNode(key);
    first->next = head;
    head->prev = first;
    head = first;
    ++count;
    return first;
  }

 private:
  static Node* makeNode(int32_t key) { return new Node{Record{}, key, nullptr, nullptr}; }
};

using KeyedRecordList = KeyedRecordListOf<KeyedRecord>;

}  // namespace kro
