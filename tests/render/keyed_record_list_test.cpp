// The keyed record list: one node per key, the walk from the remembered node in
// either direction, where new keys go, and records that start as zeros.
#include <gtest/gtest.h>

#include <vector>

#include "render/keyed_record_list.h"

namespace kro {
namespace {

std::vector<int32_t> keysInOrder(const KeyedRecordList& list) {
  std::vector<int32_t> keys;
  for (const KeyedRecordList::Node* node = list.head; node != nullptr; node = node->next) keys.push_back(node->key);
  return keys;
}

// The links agree both ways and the count matches the chain.
void expectConsistent(const KeyedRecordList& list) {
  int32_t n = 0;
  const KeyedRecordList::Node* previous = nullptr;
  for (const KeyedRecordList::Node* node = list.head; node != nullptr; node = node->next) {
    EXPECT_EQ(node->prev, previous);
    previous = node;
    ++n;
  }
  EXPECT_EQ(list.tail, previous);
  EXPECT_EQ(list.count, n);
}

TEST(KeyedRecordList, RepeatedKeyMakesOneNodeFoundFromHeadThenCursor) {
  KeyedRecordList list;
  KeyedRecordList::Node* const first = list.findOrInsert(5);
  EXPECT_EQ(list.cursor, nullptr);  // the empty list's append is no search
  EXPECT_EQ(list.findOrInsert(5), first);
  EXPECT_EQ(list.cursor, first);
  EXPECT_EQ(list.findOrInsert(5), first);
  EXPECT_EQ(list.count, 1);
  expectConsistent(list);
}

TEST(KeyedRecordList, NewKeysGoWhereTheWalkStops) {
  struct Case {
    std::vector<int32_t> searches;
    std::vector<int32_t> order;
    int32_t cursorKey;
  };
  const Case kCases[] = {
      // 9 is found missing at 5, the tail; 2 walks back from 5 to the head.
      {{5, 9, 2}, {2, 5, 9}, 5},
      // The only node is also the tail, so a smaller key is appended.
      {{5, 3}, {5, 3}, 5},
      // The search for 3 stopped at 5, so 4 walks back from there to the head
      // and goes before it.
      {{5, 3, 4}, {4, 5, 3}, 5},
      // A key that exists behind the cursor is found by walking back.
      {{1, 7, 9, 1}, {1, 7, 9}, 1},
      // A walk back from 9 stops at 7 (its key), not at the head.
      {{1, 7, 9, 7}, {1, 7, 9}, 7},
  };
  for (const Case& c : kCases) {
    KeyedRecordList list;
    for (const int32_t key : c.searches) EXPECT_EQ(list.findOrInsert(key)->key, key);
    EXPECT_EQ(keysInOrder(list), c.order);
    ASSERT_NE(list.cursor, nullptr);
    EXPECT_EQ(list.cursor->key, c.cursorKey);
    expectConsistent(list);
  }
}

TEST(KeyedRecordList, InsertionsLeaveTheCursorWhereTheWalkStopped) {
  KeyedRecordList list;
  list.findOrInsert(5);
  list.findOrInsert(9);  // walk stops at 5, 9 appended
  EXPECT_EQ(list.cursor, list.head);
  KeyedRecordList::Node* const two = list.findOrInsert(2);  // walk stops at the head 5
  EXPECT_EQ(list.head, two);
  EXPECT_EQ(list.cursor->key, 5);
}

TEST(KeyedRecordList, EveryNewRecordIsZeroAndAppendMakesTheTail) {
  KeyedRecordList list;
  list.append(4);
  EXPECT_EQ(list.head, list.tail);
  KeyedRecordList::Node* const found = list.findOrInsert(4);
  found->record.bytes[0] = 0xAB;
  found->record.bytes[63] = 0xCD;
  for (const int32_t key : {8, -3}) {
    const KeyedRecordList::Node* const node = list.findOrInsert(key);
    for (const uint8_t byte : node->record.bytes) EXPECT_EQ(byte, 0);
  }
  found->record.clear();
  for (const uint8_t byte : found->record.bytes) EXPECT_EQ(byte, 0);
  list.append(11);
  EXPECT_EQ(list.tail->key, 11);
  EXPECT_EQ(list.count, 4);
  expectConsistent(list);
}

// A record type of the user's own is zeroed the same way.
TEST(KeyedRecordList, UserRecordsStartZeroed) {
  struct Lists {
    int32_t* faces[8];
    int32_t counts[8];
  };
  KeyedRecordListOf<Lists> list;
  const Lists& record = list.findOrInsert(77)->record;
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(record.faces[k], nullptr);
    EXPECT_EQ(record.counts[k], 0);
  }
}

}  // namespace
}  // namespace kro
