/*
 * Checks a doubly linked list whose nodes carry a key and a payload. findOrAppend searches from
 * the head and adds a node at the tail only when no key matches, while append adds one without
 * looking, so keys stay unique only as long as callers use findOrAppend alone.
 */
#include "foundation/keyed_list.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

TEST(KeyedList, FindOrAppendKeepsKeysUnique) {
  KeyedList<int32_t> list;
  KeyedList<int32_t>::Node* const first = list.findOrAppend(7);
  EXPECT_EQ(list.findOrAppend(7), first);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(first->key, 7);
  EXPECT_EQ(list.head, first);
  EXPECT_EQ(list.tail, first);
}

TEST(KeyedList, FindOrAppendReturnsTheFirstMatchFromTheHead) {
  KeyedList<int32_t> list;
  list.append(3);
  list.append(7);
  list.append(7);
  // append let key 7 in twice, at the second and third nodes; the one nearer the head is returned
  // and count stays 3.
  EXPECT_EQ(list.findOrAppend(7), list.head->next);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.findOrAppend(9), list.tail);
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(list.tail->key, 9);
}

TEST(KeyedList, AppendLinksAtTheTail) {
  KeyedList<int32_t> list;
  for (int32_t key = 0; key < 4; ++key) list.append(key);
  int32_t expected = 0;
  const KeyedList<int32_t>::Node* last = nullptr;
  for (const KeyedList<int32_t>::Node* node = list.head; node != nullptr; node = node->next) {
    EXPECT_EQ(node->key, expected++);
    EXPECT_EQ(node->prev, last);
    last = node;
  }
  EXPECT_EQ(list.tail, last);
  EXPECT_EQ(list.count, 4);
}

int liveTracked = 0;

// A payload with a constructor and a destructor, like an animation node.
struct Tracked {
  int32_t frameIndex;
  int32_t counter;
  Tracked() : frameIndex(-1), counter(0) { ++liveTracked; }
  ~Tracked() { --liveTracked; }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
};

TEST(KeyedList, AppendRunsThePayloadConstructorAndClearItsDestructor) {
  liveTracked = 0;
  {
    KeyedList<Tracked> list;
    list.append(10);
    EXPECT_EQ(list.tail->payload.frameIndex, -1);
    EXPECT_EQ(list.tail->payload.counter, 0);
    list.findOrAppend(20)->payload.counter = 5;
    EXPECT_EQ(liveTracked, 2);
    list.clear();
    EXPECT_EQ(liveTracked, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    // Left in the list so that its destructor has to run when list goes out of scope; the last
    // check sees that as liveTracked back at 0.
    list.append(30);
  }
  EXPECT_EQ(liveTracked, 0);
}

}  // namespace
}  // namespace kro
