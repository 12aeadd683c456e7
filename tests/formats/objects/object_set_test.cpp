// The simple 3D object formats ("3Dv1.0", "B!"), the format probe, refusals
// that leave the set as it was, clearing, and files far larger than what
// their format reads.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/formats/load_cost.h"
#include "tests/formats/objects/object_set_fixture.h"
#include "tools/scene_maker/object_file_writer.h"

namespace kro {
namespace {

// Hands the built bytes to loadBytes directly, so most cases here need no file on disk.
bool load(ObjectSet& set, const ByteBuilder& b) { return set.loadBytes(b.bytes.data(), b.bytes.size()); }

TEST(ObjectSetSimple, SingleMeshLoadsIntoNodeZero) {
  // "3Dv1.0" compares six bytes: any seventh byte still selects the format.
  for (const uint8_t seventh : {uint8_t{0}, uint8_t{'X'}, uint8_t{0xFF}}) {
    // A fresh set for each seventh byte, so the count of one node below comes from this load and
    // not from an earlier one.
    ObjectSet set;
    ASSERT_TRUE(load(set, singleMeshFile(3, {0, 1, 2}, seventh)));
    ASSERT_EQ(set.nodes.count, 1);
    const KeyedListNode<AnimNode>* n = set.nodes.head;
    EXPECT_EQ(n->key, 0);
    EXPECT_STREQ(n->payload.nodeName, "OBJECT");
    EXPECT_EQ(n->payload.nodeKind, 1);
    EXPECT_EQ(n->payload.meshInfo0, 0);
    // The builder writes no transform into the file, so the identity rotation, unit scale and zero
    // position have to be filled in by the load.
    for (const NodeTransform& t : n->payload.nodeTransforms) {
      EXPECT_EQ(t.rotation.w, 1.0f);
      EXPECT_EQ(t.scale.y, 1.0f);
      EXPECT_EQ(t.position.x, 0.0f);
    }
    const MeshObject* m = n->payload.nodeMesh;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "OBJECT");
    ASSERT_EQ(m->vertexCount, 3);
    ASSERT_EQ(m->faceCount, 1);
    // singleMeshFile writes each vertex as x = its index, y = 1, z = 2, u = 0.25, v = 0.75, which
    // gives vertex 2 an x of 2 and every vertex a uv0.y of 0.75.
    EXPECT_EQ(m->vertices[2].position.x, 2.0f);
    EXPECT_EQ(m->vertices[1].uv0.y, 0.75f);
    EXPECT_EQ(m->vertices[0].colour[3], 1.0f);
    // The file holds corner indices, but a loaded face holds addresses in its own mesh's vertex
    // array, so that array must not move while the faces are in use.
    EXPECT_EQ(m->faces[0].vp[2], &m->vertices[2]);
    EXPECT_EQ(m->faces[0].mark, 0u);
  }
}

TEST(ObjectSetSimple, SecondLoadReusesTheKeyZeroNode) {
  ObjectSet set;
  ASSERT_TRUE(load(set, singleMeshFile(3, {0, 1, 2})));
  // Kept only to compare addresses: the second load releases this mesh, so nothing may be read
  // through the pointer afterwards.
  const MeshObject* first = set.nodes.head->payload.nodeMesh;
  // The earlier mesh is released (AddressSanitizer reports it otherwise).
  ASSERT_TRUE(load(set, fixedPointFile(4, 2, 0)));
  ASSERT_EQ(set.nodes.count, 1);
  EXPECT_NE(set.nodes.head->payload.nodeMesh, first);
  EXPECT_EQ(set.nodes.head->payload.nodeMesh->vertexCount, 4);
  EXPECT_STREQ(set.nodes.head->payload.nodeName, "OBJECT");
}

TEST(ObjectSetSimple, FixedPointVertexAndUv) {
  ByteBuilder b;
  b.raw("B!", 2).zeros(2).u16(3).u16(1);
  // Coordinates are in 1/256 units and Y changes sign: x -256 becomes -1, y 256 becomes -1 and z
  // 128 becomes 0.5. Texture coordinates run from 0 to 255, so u 255 becomes 1.
  fixedPointVertex(b, -256, 256, 128, 255, 0);
  fixedPointVertex(b, 0, 0, 0, 0, 255);
  fixedPointVertex(b, 256, 0, 0, 0, 0);
  // One 16-byte face record: two bytes left zero, three 16-bit corner indices, then eight more
  // zero bytes.
  b.zeros(2).u16(0).u16(1).u16(2).zeros(8);
  ObjectSet set;
  ASSERT_TRUE(load(set, b));
  const MeshObject* m = set.nodes.head->payload.nodeMesh;
  EXPECT_EQ(m->vertices[0].position.x, -1.0f);
  EXPECT_EQ(m->vertices[0].position.y, -1.0f);
  EXPECT_EQ(m->vertices[0].position.z, 0.5f);
  EXPECT_EQ(m->vertices[0].uv0.x, 1.0f);
  EXPECT_EQ(m->vertices[0].uv0.y, 0.0f);
  EXPECT_EQ(m->vertices[1].uv0.y, 1.0f);
}

TEST(ObjectSetSimple, FixedPointMorphFrames) {
  struct Case {
    size_t trailingBytes;
    int32_t frames;
    const char* name;
  };
  // Three vertices: a frame is 48 bytes; a part frame is ignored.
  const Case kCases[] = {{0, 0, "OBJECT"}, {48 + 24, 1, "MORPH"}, {3 * 48, 3, "MORPH"}, {47, 0, "OBJECT"}};
  // The frame count is the trailing bytes divided by 48 and rounded down: 72 bytes give one frame,
  // 144 give three and 47 give none. Having at least one frame is also what changes the name from
  // OBJECT to MORPH, on the node and on the mesh alike.
  for (const Case& c : kCases) {
    ObjectSet set;
    ASSERT_TRUE(load(set, fixedPointFile(3, 1, c.trailingBytes))) << c.trailingBytes;
    const AnimNode& node = set.nodes.head->payload;
    EXPECT_EQ(node.nodeMesh->morphKeyCount, c.frames) << c.trailingBytes;
    EXPECT_STREQ(node.nodeName, c.name);
    EXPECT_STREQ(node.nodeMesh->name, c.name);
    if (c.frames > 0) {
      // Record 0 of frame 0 starts with the bytes 0 1 2 3 4 5: X = 0x0100, Y = 0x0302.
      EXPECT_EQ(node.nodeMesh->morphKeys[0][0].position.x, 1.0f);
      // The bytes 2 and 3 are read low byte first as 0x0302 = 770, and with the sign change and
      // the division by 256 that gives about -3.008.
      EXPECT_EQ(node.nodeMesh->morphKeys[0][0].position.y, -float(0x0302) / 256.0f);
      EXPECT_TRUE(std::isfinite(node.nodeMesh->morphKeys[0][0].normal.x));
    }
  }
  // Without vertices there are no frames, whatever follows.
  ObjectSet empty;
  // With no vertices a frame is zero bytes long, so no frame count can be worked out from the 100
  // bytes that follow.
  ASSERT_TRUE(load(empty, fixedPointFile(0, 0, 100)));
  EXPECT_EQ(empty.nodes.head->payload.nodeMesh->morphKeyCount, 0);
}

TEST(ObjectSetSimple, RefusedFilesLeaveTheSetUnchanged) {
  struct Case {
    const char* what;
    ByteBuilder file;
  };
  // One vertex makes a frame of 16 bytes, so this is 513 whole frames, one more than the limit of
  // 512 that the end of the test shows to be accepted.
  ByteBuilder manyFrames = fixedPointFile(1, 0, 16 * 513);
  ByteBuilder truncatedSingle = singleMeshFile(3, {0, 1, 2});
  truncatedSingle.bytes.pop_back();
  ByteBuilder hugeCount;
  // At 20 bytes a vertex, 0x40000000 vertices need 5 * 2^32 bytes, which is 0 in 32-bit
  // arithmetic. A size check has to be done in a wider type or by division to refuse this count.
  hugeCount.raw("3Dv1.0", 6).zeros(4).u32(0x40000000).u32(0);
  ByteBuilder hugeFaces;
  // No vertices and the largest face count, so the face count alone has to cause the refusal. Read
  // as a signed number it would be -1.
  hugeFaces.raw("3Dv1.0", 6).zeros(4).u32(0).u32(0xFFFFFFFF);
  ByteBuilder shortFixed;
  // Ends after the vertex count, where the 16-bit face count should follow.
  shortFixed.raw("B!", 2).zeros(2).u16(2);
  ByteBuilder fixedPastData = fixedPointFile(3, 1, 0);
  // Drops the last byte of the only face record. That byte is padding after the corner indices,
  // yet the record must still be there in full.
  fixedPastData.bytes.resize(fixedPastData.bytes.size() - 1);
  ByteBuilder fixedBadIndex;
  // The counts and the record sizes agree here; only corner index 2, equal to the vertex count, is
  // out of range.
  fixedBadIndex.raw("B!", 2).zeros(2).u16(2).u16(1);
  fixedPointVertex(fixedBadIndex, 0, 0, 0, 0, 0);
  fixedPointVertex(fixedBadIndex, 0, 0, 0, 0, 0);
  fixedBadIndex.zeros(2).u16(0).u16(1).u16(2).zeros(8);
  ByteBuilder other;
  // The bytes 3Dv1.0 do occur, but at offset 3, so the magic must be matched at the start of the
  // file and not searched for.
  other.raw("QRV3Dv1.0", 9).zeros(40);
  const Case kCases[] = {
      {"3Dv1.0 face index at the vertex count", singleMeshFile(3, {0, 1, 3})},
      {"3Dv1.0 face index far past", singleMeshFile(3, {0, 0xFFFFFFFF, 1})},
      {"3Dv1.0 counts past the data", truncatedSingle},
      {"3Dv1.0 vertex count past the data", hugeCount},
      {"3Dv1.0 face count past the data", hugeFaces},
      {"3Dv1.0 header cut short", ByteBuilder{}.raw("3Dv1.0", 6).zeros(5)},
      {"B! header cut short", shortFixed},
      {"B! records past the data", fixedPastData},
      {"B! face index at the vertex count", fixedBadIndex},
      {"B! more than 512 frames", manyFrames},
      {"B! alone", ByteBuilder{}.raw("B!", 2)},
      {"unknown magic", other},
      {"one byte", ByteBuilder{}.u8('3')},
      {"empty", ByteBuilder{}},
  };
  // Each case starts from a set that already holds a mesh. The snapshot compares the mesh's
  // address as well as its counts, so a refused load that put an equal mesh in its place would
  // still be noticed.
  for (const Case& c : kCases) {
    ObjectSet set;
    ASSERT_TRUE(load(set, singleMeshFile(3, {0, 1, 2})));
    const SetSnapshot before(set);
    EXPECT_FALSE(load(set, c.file)) << c.what;
    EXPECT_TRUE(SetSnapshot(set) == before) << c.what;
  }
  // 512 frames are still taken.
  ObjectSet set;
  EXPECT_TRUE(load(set, fixedPointFile(1, 0, 16 * 512)));
  EXPECT_EQ(set.nodes.head->payload.nodeMesh->morphKeyCount, 512);
}

TEST(ObjectSetSimple, MissingFileIsRefused) {
  ObjectSet set;
  EXPECT_FALSE(set.load("no_such_object.3d"));
  EXPECT_FALSE(set.loadChunkFile("no_such_object.3d"));
  EXPECT_EQ(set.nodes.count, 0);
}

TEST(ObjectSetSimple, LoadReadsTheFile) {
  const ByteBuilder b = singleMeshFile(3, {0, 1, 2});
  FILE* f = std::fopen("single.3d", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(b.bytes.data(), 1, b.bytes.size(), f), b.bytes.size());
  // Closing flushes the buffered bytes to disk; the load below opens the file by name and could
  // otherwise find it short.
  std::fclose(f);
  ObjectSet set;
  ASSERT_TRUE(set.load("single.3d"));
  EXPECT_EQ(set.nodes.head->payload.nodeMesh->faceCount, 1);
  // The chunk entry alone refuses a file without its magic.
  EXPECT_FALSE(set.loadChunkFile("single.3d"));
}

// What a load gave, node by node, to tell two loads of one content apart.
std::string loadedNodes(const ObjectSet& set) {
  // Mesh addresses are left out, unlike in the comparison of snapshots, because two loads allocate
  // different meshes. A single-mesh file of three vertices gives text that begins "0 OBJECT 3".
  std::string told;
  // The loop names a member of the temporary snapshot directly, which keeps the whole snapshot
  // alive until the loop ends.
  for (const SetSnapshot::Node& n : SetSnapshot(set).nodes) {
    told += std::to_string(n.key) + " " + n.name + " " + std::to_string(n.vertexCount) + " " +
            std::to_string(n.morphKeys) + " " + std::to_string(n.keys) + ";";
  }
  return told;
}

// A load reads only as far as the format reaches: a file wrong from its first
// bytes, or a valid file with gigabytes after what its format holds, costs no
// more than the load of its first bytes alone, and a valid part loads as it
// does alone.
TEST(ObjectSetFiles, ALoadReadsOnlyWhatTheFormatReaches) {
  ByteBuilder sceneHeader;
  sceneHeader.raw("KRO", 4).zeros(356);
  struct Case {
    const char* what;
    std::vector<uint8_t> head;  // the file's bytes before two gigabytes of zeros
    bool loads;
  } const kCases[] = {
      {"zeros alone", {}, false},
      {"a chunk file", sampleObjectStream(SampleObject{}).file(UINT32_MAX), true},
      {"a single-mesh file", singleMeshFile(3, {0, 1, 2}).bytes, true},
      {"a morph file with more frames than a mesh holds", fixedPointFile(3, 1, 0).bytes, false},
      {"a scene file", sceneHeader.bytes, false},
  };
  for (const Case& c : kCases) {
    ASSERT_TRUE(writeWithZeroTail("head.3d", c.head, 0)) << c.what;
    ASSERT_TRUE(writeWithZeroTail("large.3d", c.head, kTwoGigabytes)) << c.what;
    ObjectSet alone;
    const bool headLoads = alone.load("head.3d");
    // Only this direction is asserted, since a head may load where the large file must not: the
    // morph head alone is a valid file without frames, while two gigabytes of zeros after it, at
    // 48 bytes a frame, go far past 512 frames.
    if (c.loads) {
      ASSERT_TRUE(headLoads) << c.what;
    }
    const std::string expected = loadedNodes(alone);
    // The first load gives the cost to measure against, the second is the one under test. Each
    // builds its own set, so neither finds nodes left by the other.
    const LoadCost cost = costOfLoad([] { return ObjectSet().load("head.3d"); },
                                     [&] {
                                       ObjectSet set;
                                       // True only if the load succeeds and gives the same nodes
                                       // as the head alone, so one result covers both. For a
                                       // refused file the comparison is not reached.
                                       return set.load("large.3d") && loadedNodes(set) == expected;
                                     });
    // Both files go before the cost is checked, so that a failed expectation does not leave two
    // gigabytes on disk.
    std::remove("large.3d");
    std::remove("head.3d");
    expectCheapLoad(cost, c.loads, c.what);
  }
}

TEST(ObjectSetSimple, ClearReleasesEverything) {
  ObjectSet set;
  ASSERT_TRUE(load(set, fixedPointFile(3, 1, 48)));
  AnimNode& node = set.nodes.head->payload;
  // One key has only a rotation and the other only a position, so releasing the keys has to cope
  // with either pointer being null.
  node.addKey(5)->payload.rotation = new Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
  node.addKey(6)->payload.position = new Vec3(1.0f, 2.0f, 3.0f);
  const uint32_t values[kObjectMaterialWords]{1, 2, 3};
  set.addMaterial(values);
  TextureLayer layer{};
  // Memory from malloc has to be given back with free, not with delete.
  layer.name = static_cast<char*>(std::malloc(4));
  std::memcpy(layer.name, "abc", 4);
  set.addTextureLayer(layer);
  // Adding a layer does not move the cursor: it is -1 here with one layer in the list, and -1
  // again after the clear.
  EXPECT_EQ(set.textureLayers.cursorIndex, -1);
  set.clear();
  EXPECT_EQ(set.nodes.count, 0);
  EXPECT_EQ(set.nodes.head, nullptr);
  EXPECT_EQ(set.materials.count, 0);
  EXPECT_EQ(set.textureLayers.count, 0);
  EXPECT_EQ(set.textureLayers.cursorIndex, -1);
  // A cleared set loads again.
  EXPECT_TRUE(load(set, singleMeshFile(3, {0, 1, 2})));
}

TEST(ObjectSetSimple, AddKeyAppendsAtTheTail) {
  AnimNode node;
  node.addKey(7);
  // Frame 3 is added after frame 7 and stays behind it: the list keeps the order of the calls and
  // does not sort by frame.
  KeyedListNode<AnimKey>* k = node.addKey(3);
  EXPECT_EQ(node.nodeKeys.count, 2);
  EXPECT_EQ(node.nodeKeys.tail, k);
  EXPECT_EQ(k->key, 3);
  // A new key starts with neither part; whoever adds it allocates the rotation or position it
  // needs.
  EXPECT_EQ(k->payload.rotation, nullptr);
  EXPECT_EQ(k->payload.position, nullptr);
  EXPECT_EQ(node.nodeKeys.head->key, 7);
}

}  // namespace
}  // namespace kro
