// Chunk files of many nodes: every chunk that names a node reaches the node
// this load staged for its key, else a staged copy of the set's first node of
// that key, else a new node at the tail. Chains, cycles and self-links of
// 20,000 nodes load whole in file order, and a second file over all of them
// updates the set's nodes in place (or, refused, leaves them as they were).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/formats/objects/chunk_stream_fixture.h"
#include "tests/formats/objects/object_set_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kNodes = 20000;
// Every this many nodes, a later chunk of the same file renames the node.
constexpr uint32_t kRenamedEvery = 1000;
constexpr int32_t kRenamedLink = -2;
constexpr uint32_t kCameraKind = 5;

std::string nameOf(const char* prefix, uint32_t key) { return prefix + std::to_string(key); }

TEST(ChunkStreamNodes, ChainsCyclesAndSelfLinksLoadEveryNodeInFileOrder) {
  struct Case {
    const char* what;
    NodeLinks links;
    int32_t (*linkOf)(uint32_t key);
  };
  const Case kCases[] = {
      {"chain", NodeLinks::kChain, [](uint32_t key) { return key + 1 < kNodes ? int32_t(key + 1) : -1; }},
      {"cycle", NodeLinks::kCycle, [](uint32_t key) { return int32_t((key + 1) % kNodes); }},
      {"self-links", NodeLinks::kSelf, [](uint32_t key) { return int32_t(key); }},
  };
  for (const Case& c : kCases) {
    ObjectFileWriter w = chainedNodesStream(kNodes, c.links);
    // From the tail back, so that each chunk names a node staged long before.
    for (uint32_t key = kNodes; key-- > 0;) {
      if (key % kRenamedEvery == 0) w.camera(key, kCameraKind, nameOf("C", key).c_str(), kIdentity, kRenamedLink);
    }
    w.end();
    const std::vector<uint8_t> file = w.file(static_cast<uint32_t>(w.stream.size() / 2));
    ObjectSet set;
    ASSERT_TRUE(set.loadBytes(file.data(), file.size())) << c.what;
    ASSERT_EQ(set.nodes.count, int32_t(kNodes)) << c.what;
    uint32_t key = 0;
    for (const KeyedListNode<AnimNode>* n = set.nodes.head; n != nullptr; n = n->next, ++key) {
      const AnimNode& node = n->payload;
      const bool renamed = key % kRenamedEvery == 0;
      ASSERT_EQ(n->key, int32_t(key)) << c.what;
      ASSERT_EQ(node.nodeName, nameOf(renamed ? "C" : "N", key)) << c.what;
      ASSERT_EQ(node.nodeLink, renamed ? kRenamedLink : c.linkOf(key)) << c.what << " " << key;
      ASSERT_EQ(node.nodeKind, renamed ? int32_t(kCameraKind) : 0) << c.what << " " << key;
    }
  }
}

// The set holds the chain, a few of its nodes with key frames and a mesh, and
// a second node of key 3 at its tail that no load may touch. A second file
// names every node again from the last back to the first: it is refused whole
// when its last chunk is cut short, and otherwise updates each first node of
// its key in place.
TEST(ChunkStreamNodes, SecondFileOverEveryNodeOfTheSetUpdatesThemInPlace) {
  constexpr uint32_t kKeyedEvery = 5000;
  constexpr uint32_t kMeshKey = 7;
  ObjectSet set;
  {
    ObjectFileWriter w = chainedNodesStream(kNodes, NodeLinks::kChain);
    for (uint32_t key = 0; key < kNodes; key += kKeyedEvery) {
      const ObjectKeyFrame keys[3] = {{0, Vec3(1, 0, 0), Quaternion(1, 0, 0, 0)},
                                      {10, Vec3(2, 0, 0), Quaternion(1, 0, 0, 0)},
                                      {20, Vec3(3, 0, 0), Quaternion(1, 0, 0, 0)}};
      w.keyFrames(key, 0, keys, 3);
    }
    triangleMesh(w, kMeshKey, "MESH");
    w.end();
    ASSERT_TRUE(readStream(set, w));
  }
  set.nodes.append(3);
  AnimNode& twin = set.nodes.tail->payload;
  twin.nodeName = static_cast<char*>(std::malloc(5));
  std::memcpy(twin.nodeName, "TWIN", 5);
  const MeshObject* const firstMesh = findNode(set, kMeshKey)->nodeMesh;
  ASSERT_NE(firstMesh, nullptr);

  ObjectFileWriter second;
  for (uint32_t key = kNodes; key-- > 0;) {
    second.camera(key, kCameraKind, nameOf("R", key).c_str(), kIdentity, int32_t(key) - 1);
    if (key % kKeyedEvery == 0) {
      // Frame 10 twice: both update the key the first file made, the later last.
      const ObjectKeyFrame keys[3] = {{10, Vec3(20, 0, 0), Quaternion(1, 0, 0, 0)},
                                      {30, Vec3(4, 0, 0), Quaternion(1, 0, 0, 0)},
                                      {10, Vec3(21, 0, 0), Quaternion(1, 0, 0, 0)}};
      second.keyFrames(key, 0x2, keys, 3);
    }
  }
  triangleMesh(second, kMeshKey, "MESH2");

  ObjectFileWriter cutShort = second;
  cutShort.tag("MAT_");
  const SetSnapshot before(set);
  EXPECT_FALSE(readStream(set, cutShort));
  EXPECT_TRUE(SetSnapshot(set) == before);
  EXPECT_EQ(findNode(set, kMeshKey)->nodeMesh, firstMesh);

  ASSERT_TRUE(readStream(set, second));
  ASSERT_EQ(set.nodes.count, int32_t(kNodes + 1));
  uint32_t key = 0;
  for (const KeyedListNode<AnimNode>* n = set.nodes.head; n != set.nodes.tail; n = n->next, ++key) {
    const AnimNode& node = n->payload;
    ASSERT_EQ(n->key, int32_t(key));
    ASSERT_EQ(node.nodeName, key == kMeshKey ? std::string("MESH2") : nameOf("R", key));
    ASSERT_EQ(node.nodeLink, key == kMeshKey ? -1 : int32_t(key) - 1) << key;
    if (key % kKeyedEvery != 0) {
      ASSERT_EQ(node.nodeKeys.count, 0) << key;
      continue;
    }
    const float expectedX[4] = {1, 21, 3, 4};
    const int32_t expectedFrames[4] = {0, 10, 20, 30};
    ASSERT_EQ(node.nodeKeys.count, 4) << key;
    int k = 0;
    for (const KeyedListNode<AnimKey>* frame = node.nodeKeys.head; frame != nullptr; frame = frame->next, ++k) {
      EXPECT_EQ(frame->key, expectedFrames[k]) << key;
      EXPECT_EQ(frame->payload.position->x, expectedX[k]) << key << " frame " << frame->key;
    }
  }
  EXPECT_STREQ(set.nodes.tail->payload.nodeName, "TWIN");
  EXPECT_EQ(set.nodes.tail->payload.nodeLink, -1);
  const MeshObject* const mesh = findNode(set, kMeshKey)->nodeMesh;
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(mesh, firstMesh);  // the second file's mesh replaced the first
  EXPECT_EQ(mesh->vertexCount, 3);
}

}  // namespace
}  // namespace kro
