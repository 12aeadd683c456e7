// The key frames of chunk files found by frame: a key of a frame the node
// holds updates its first key of that frame (also among keys copied from the
// set's node, or added by earlier chunks of the load), a new frame goes at
// the tail, and a key list changed beside the index is indexed again.
#include <cstdint>
#include <map>
#include <vector>

#include "formats/objects/key_frame_index.h"
#include "tests/formats/objects/chunk_stream_fixture.h"

namespace kro {
namespace {

const Quaternion kNoTurn(1, 0, 0, 0);

// 20,000 keys on node 1 in three chunks, with chunks of node 2 between them:
// frames (7919 i) mod 15,000 come back, and each repeat updates the key its
// frame first made. The reference keeps the frames in the order they first
// came, each with the position of its last key.
TEST(KeyFrameIndex, ManyFramesOnOneNodeKeepTheFirstKeyOfEachFrame) {
  constexpr uint32_t kKeys = 20000;
  constexpr uint32_t kFrames = 15000;
  std::vector<ObjectKeyFrame> keys(kKeys);
  std::vector<int32_t> firstSeen;
  std::map<int32_t, float> lastX;
  for (uint32_t i = 0; i < kKeys; ++i) {
    const uint32_t frame = static_cast<uint32_t>(uint64_t{i} * 7919 % kFrames);
    keys[i] = {frame, Vec3(float(i), 0, 0), kNoTurn};
    if (lastX.count(int32_t(frame)) == 0) firstSeen.push_back(int32_t(frame));
    lastX[int32_t(frame)] = float(i);
  }
  const ObjectKeyFrame otherKeys[2] = {{kFrames, Vec3(-1, 0, 0), kNoTurn}, {0, Vec3(-2, 0, 0), kNoTurn}};
  ObjectFileWriter w;
  const uint32_t kChunkKeys[3] = {kKeys / 3, kKeys / 3, kKeys - 2 * (kKeys / 3)};
  uint32_t at = 0;
  for (const uint32_t count : kChunkKeys) {
    w.keyFrames(1, 0, keys.data() + at, count);
    w.keyFrames(2, 0x2, otherKeys, 2);
    at += count;
  }
  w.end();
  ObjectSet set;
  ASSERT_TRUE(readStream(set, w));
  const AnimNode* const node = findNode(set, 1);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->nodeKeys.count, int32_t(firstSeen.size()));
  size_t k = 0;
  for (const KeyedListNode<AnimKey>* key = node->nodeKeys.head; key != nullptr; key = key->next, ++k) {
    ASSERT_EQ(key->key, firstSeen[k]);
    ASSERT_EQ(key->payload.position->x, lastX[key->key]) << key->key;
    ASSERT_NE(key->payload.rotation, nullptr);
  }
  const AnimNode* const other = findNode(set, 2);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->nodeKeys.count, 2);
  EXPECT_EQ(other->nodeKeys.head->key, int32_t(kFrames));
  EXPECT_EQ(other->nodeKeys.tail->payload.position->x, -2.0f);
}

// The set's node holds frames 5, 3, 5, 8 (5 twice: no loader makes that, but a
// set may hold it). The load updates the first key of each frame it names
// among the copied keys and adds a new frame at the tail.
TEST(KeyFrameIndex, KeysCopiedFromTheSetAreFoundFirstOfTheirFrame) {
  ObjectSet set;
  set.nodes.append(1);
  AnimNode& live = set.nodes.tail->payload;
  const int32_t liveFrames[4] = {5, 3, 5, 8};
  for (int k = 0; k < 4; ++k) live.addKey(liveFrames[k])->payload.position = new Vec3(float(k + 1), 0, 0);
  ObjectFileWriter w;
  const ObjectKeyFrame keys[3] = {
      {5, Vec3(10, 0, 0), kNoTurn}, {9, Vec3(11, 0, 0), kNoTurn}, {3, Vec3(12, 0, 0), kNoTurn}};
  w.keyFrames(1, 0x2, keys, 3);
  w.end();
  ASSERT_TRUE(readStream(set, w));
  ASSERT_EQ(set.nodes.count, 1);
  const int32_t expectedFrames[5] = {5, 3, 5, 8, 9};
  const float expectedX[5] = {10, 12, 3, 4, 11};
  ASSERT_EQ(live.nodeKeys.count, 5);
  int k = 0;
  for (const KeyedListNode<AnimKey>* key = live.nodeKeys.head; key != nullptr; key = key->next, ++k) {
    EXPECT_EQ(key->key, expectedFrames[k]) << k;
    EXPECT_EQ(key->payload.position->x, expectedX[k]) << k;
  }
}

// The index knows frames 1 and 2 of the node; then the list changes beside it.
TEST(KeyFrameIndex, AListChangedBesideTheIndexIsIndexedAgain) {
  struct Case {
    const char* what;
    void (*change)(AnimNode& node);
    int32_t frame;
    int32_t expectedPlace;  // in the list, of the key found
    int32_t expectedCount;
  };
  const Case kCases[] = {
      {"a key appended beside the index", [](AnimNode& n) { n.addKey(3); }, 3, 2, 3},
      {"the list cleared", [](AnimNode& n) { n.nodeKeys.clear(); }, 1, 0, 1},
      {"the list cleared and refilled",
       [](AnimNode& n) {
         n.nodeKeys.clear();
         n.addKey(2);
         n.addKey(1);
       },
       1, 1, 2},
  };
  for (const Case& c : kCases) {
    AnimNode node;
    KeyFrameIndex index;
    index.findOrAdd(node, 1);
    index.findOrAdd(node, 2);
    c.change(node);
    const KeyedListNode<AnimKey>* const found = index.findOrAdd(node, c.frame);
    ASSERT_EQ(node.nodeKeys.count, c.expectedCount) << c.what;
    const KeyedListNode<AnimKey>* atPlace = node.nodeKeys.head;
    for (int32_t k = 0; k < c.expectedPlace; ++k) atPlace = atPlace->next;
    EXPECT_EQ(found, atPlace) << c.what;
    EXPECT_EQ(found->key, c.frame) << c.what;
  }
}

}  // namespace
}  // namespace kro
