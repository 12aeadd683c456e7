// Node linking shared by the two list templates (LinkedList, KeyedList): both
// keep head and tail pointers over nodes with next and prev links.
#pragma once

namespace kro {

// Links node, whose next is null, after tail; an empty list gets it as head.
template <typename Node>
void linkAtTail(Node*& head, Node*& tail, Node* node) {
  node->prev = tail;
  if (tail != nullptr) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
}

// Deletes node and every node after it; each payload's destructor runs.
template <typename Node>
void deleteChain(Node* node) {
  while (node != nullptr) {
    Node* const next = node->next;
    delete node;
    node = next;
  }
}

}  // namespace kro
