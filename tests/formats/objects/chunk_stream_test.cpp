// The chunk format of the 3D object files: every tag's handler, the layouts of
// the key and morph frames, loads into a set that already holds nodes, the
// refusals that leave the set as it was, and packed blocks that claim far more
// than they hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/objects/chunk_stream.h"
#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/formats/load_cost.h"
#include "tests/formats/objects/chunk_stream_fixture.h"
#include "tests/formats/objects/object_set_fixture.h"
#include "tests/formats/poisoned_arrays.h"
#include "tools/scene_maker/object_file_writer.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

TEST(ChunkStream, SampleFileLoadsWholeAtEverySplit) {
  SampleObject shape;
  const ObjectFileWriter w = sampleObjectStream(shape);
  const uint32_t size = static_cast<uint32_t>(w.stream.size());
  for (const uint32_t split : {0u, 1u, 37u, size / 2, size}) {
    const std::vector<uint8_t> file = w.file(split);
    ObjectSet set;
    ASSERT_TRUE(set.loadBytes(file.data(), file.size())) << split;
    ASSERT_EQ(set.materials.count, 1);
    EXPECT_EQ(set.materials.head->payload.values[12], 12u * 7 + 1);
    EXPECT_EQ(set.info[0], 3u);
    EXPECT_EQ(set.info[2], shape.keyFrames);
    ASSERT_EQ(set.textureLayers.count, 2);
    const TextureLayer& tex = set.textureLayers.head->payload;
    EXPECT_STREQ(tex.name, "stone.png");
    EXPECT_EQ(tex.tileU, 8);
    EXPECT_EQ(tex.scaleV, 1.0f);
    EXPECT_EQ(tex.transform.m[3][3], 1.0f);
    const TextureLayer& te2 = set.textureLayers.tail->payload;
    EXPECT_EQ(te2.id, 2u);
    EXPECT_STREQ(te2.name, "detail.png");
    EXPECT_EQ(te2.tileV, 2);
    EXPECT_EQ(te2.offsetV, 0.5f);
    EXPECT_EQ(te2.scaleU, 2.0f);
    EXPECT_EQ(te2.transform.m[3][0], 1.5f);

    ASSERT_EQ(set.nodes.count, 3);
    const AnimNode* torus = findNode(set, 1);
    ASSERT_NE(torus, nullptr);
    EXPECT_STREQ(torus->nodeName, "TORUS");
    EXPECT_EQ(torus->meshInfo0, 3);
    EXPECT_EQ(torus->meshInfo1, 5);
    const MeshObject* m = torus->nodeMesh;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(uint32_t(m->vertexCount), shape.rings * shape.segments);
    EXPECT_EQ(uint32_t(m->faceCount), 2 * shape.rings * shape.segments);
    EXPECT_EQ(m->POS.z, 3.0f);
    // Stored x, y, z, w = (0, 0, 1, 0): the mesh takes it as w x y z.
    EXPECT_EQ(m->orientation.w, 0.0f);
    EXPECT_EQ(m->orientation.z, 1.0f);
    EXPECT_EQ(m->faces[0].mark, 0u);
    EXPECT_EQ(m->faces[1].texture, 1u);
    EXPECT_NEAR(m->vertices[0].normal.x * m->vertices[0].normal.x + m->vertices[0].normal.y * m->vertices[0].normal.y +
                    m->vertices[0].normal.z * m->vertices[0].normal.z,
                1.0, 1e-4);
    const VertexExtraRecord* extra = static_cast<const VertexExtraRecord*>(m->vertexInfluences);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra[1].count, 2);
    EXPECT_EQ(extra[1].offsets[1].y, 1.0f);
    EXPECT_EQ(extra[1].bones[1], 2);
    EXPECT_EQ(extra[1].secondIds[0], 1);
    EXPECT_EQ(extra[1].weights[0], 0.5f);
    EXPECT_EQ(uint32_t(m->morphKeyCount), shape.morphFrames);
    EXPECT_EQ(uint32_t(torus->morphCount), shape.morphFrames);
    EXPECT_EQ(torus->nodeKeys.count, int32_t(shape.keyFrames));
    EXPECT_EQ(torus->frameCount, int32_t(shape.keyFrames));  // info[2], read by the key frames after the morphs
    EXPECT_EQ(torus->nodeKeys.tail->key, int32_t(10 * (shape.keyFrames - 1)));
    EXPECT_EQ(torus->nodeKeys.tail->payload.position->x, float(shape.keyFrames - 1));
    const AnimNode* camera = findNode(set, 2);
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->nodeName, "CAMERA");
    EXPECT_EQ(camera->nodeMesh, nullptr);
    const AnimNode* light = findNode(set, 3);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->nodeKind, 0x40);
  }
}

TEST(ChunkStream, MorphFormsDecodeThePositions) {
  for (const char* tag : {"ANIM", "ANI2", "ANI3"}) {
    SampleObject shape;
    shape.morphTag = tag;
    shape.extraRecords = false;
    const ObjectFileWriter w = sampleObjectStream(shape);
    ObjectSet set;
    ASSERT_TRUE(readStream(set, w)) << tag;
    const MeshObject* m = findNode(set, 1)->nodeMesh;
    ASSERT_EQ(uint32_t(m->morphKeyCount), shape.morphFrames);
    EXPECT_EQ(m->vertexInfluences, nullptr);
    MeshObject* torus = sampleTorus(shape.rings, shape.segments);
    // Frame 0 is the torus itself; "ANI2" is within one quantum of the box.
    const float tolerance = std::strcmp(tag, "ANI2") == 0 ? 5.0f / 1023.0f : 0.0f;
    for (int32_t i = 0; i < m->vertexCount; ++i) {
      EXPECT_NEAR(m->morphKeys[0][i].position.x, torus->vertices[i].position.x, tolerance) << tag << i;
      EXPECT_NEAR(m->morphKeys[0][i].position.y, torus->vertices[i].position.y, tolerance) << tag << i;
    }
    releaseMesh(torus);
    if (std::strcmp(tag, "ANIM") != 0) {
      EXPECT_STREQ(m->objectText, "OBJECT TEXT");
      EXPECT_EQ(findNode(set, 1)->frameCount, int32_t(shape.keyFrames));
    }
  }
}

// The mesh and its morph keys loaded over new[] memory of zero bytes and over
// memory of 0xFF bytes are the same in every field: the loader writes them all.
TEST(ChunkStream, EveryMeshFieldIsWrittenWhateverTheHeapHeld) {
  for (const char* tag : {"ANIM", "ANI2", "ANI3"}) {
    SampleObject shape;
    shape.morphTag = tag;
    const ObjectFileWriter w = sampleObjectStream(shape);
    const std::vector<uint8_t> file = w.file(static_cast<uint32_t>(w.stream.size() / 2));
    MeshRecords loaded[2];
    const uint8_t poisons[2] = {0x00, 0xFF};
    for (int k = 0; k < 2; ++k) {
      const ScopedArrayPoison poison(poisons[k]);
      ObjectSet set;
      ASSERT_TRUE(set.loadBytes(file.data(), file.size())) << tag;
      loaded[k] = recordsOf(*findNode(set, 1)->nodeMesh);
      set.clear();
    }
    EXPECT_EQ(loaded[0].morphKeys.size(), shape.morphFrames) << tag;
    expectSameRecords(loaded[0], loaded[1], tag);
  }
}

TEST(ChunkStream, PackedWordsSpanTheBox) {
  struct Case {
    uint32_t word;
    Vec3 expected;
  };
  const Case kCases[] = {
      {0x3FFFFFFF, Vec3(3, 5, 7)},
      {0xFFFFFFFF, Vec3(3, 5, 7)},  // bits 30 and 31 make no difference
      {0, Vec3(1, 1, 1)},
      {0xC0000000, Vec3(1, 1, 1)},
      {0x3FF00000, Vec3(3, 1, 1)},
  };
  for (const Case& c : kCases) {
    ObjectFileWriter w;
    triangleMesh(w);
    w.animationHeader("ANI2", 1, 1, 0x40);
    w.u32(0);
    w.u32(3);
    w.vec3(Vec3(1, 1, 1));
    w.vec3(Vec3(3, 5, 7));
    for (int i = 0; i < 3; ++i) w.u32(c.word);
    ObjectSet set;
    ASSERT_TRUE(readStream(set, w));
    const MeshObject* m = set.nodes.head->payload.nodeMesh;
    EXPECT_NEAR(m->morphKeys[0][2].position.x, c.expected.x, 1e-5) << std::hex << c.word;
    EXPECT_NEAR(m->morphKeys[0][2].position.y, c.expected.y, 1e-5) << std::hex << c.word;
    EXPECT_NEAR(m->morphKeys[0][2].position.z, c.expected.z, 1e-5) << std::hex << c.word;
    EXPECT_EQ(m->objectText, nullptr);  // a text length of 0 brings no text
  }
}

TEST(ChunkStream, KeyLayoutsAndRepeatedFrames) {
  struct Case {
    uint32_t flags;
    bool position;
    bool rotation;
  };
  // 0x1 wins over 0x2: both set read the rotation-only layout.
  const Case kCases[] = {{0x0, true, true}, {0x1, false, true}, {0x2, true, false}, {0x3, false, true}};
  for (const Case& c : kCases) {
    ObjectFileWriter w;
    w.info(0, 0, 77);
    ObjectKeyFrame keys[3]{};
    for (int k = 0; k < 3; ++k) {
      keys[k].frame = k == 2 ? 0 : uint32_t(k);  // frame 0 twice
      keys[k].position = Vec3(float(k + 1), 0, 0);
      keys[k].rotation = Quaternion(0, 0, 0, 2.0f * float(k + 1));
    }
    // Written by hand for 0x3 so that the writer's layout choice is not what is tested.
    w.animationHeader("ANIM", 4, 3, c.flags);
    for (const ObjectKeyFrame& k : keys) {
      w.u32(k.frame);
      if (c.position) w.vec3(k.position);
      if (c.rotation) w.rotation(k.rotation);
    }
    w.end();
    ObjectSet set;
    ASSERT_TRUE(readStream(set, w)) << c.flags;
    const AnimNode* node = findNode(set, 4);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->frameCount, 77);
    ASSERT_EQ(node->nodeKeys.count, 2) << c.flags;
    const AnimKey& first = node->nodeKeys.head->payload;
    ASSERT_NE(first.position, nullptr);
    ASSERT_NE(first.rotation, nullptr);
    // The third key updated frame 0.
    EXPECT_EQ(first.position->x, c.position ? 3.0f : 0.0f) << c.flags;
    EXPECT_EQ(first.rotation->z, c.rotation ? 1.0f : 0.0f) << c.flags;  // normalised
    EXPECT_EQ(first.rotation->w, c.rotation ? 0.0f : 1.0f) << c.flags;
  }
}

TEST(ChunkStream, NodesWithoutGeometry) {
  ObjectFileWriter w;
  w.mesh(5, 0x8, "EMPTY", kIdentity, nullptr, nullptr);
  // A vertex count with bit 31 ends the body: the INFO after it is read as a chunk.
  w.tag("MESH");
  w.u32(0);
  w.u32(6);
  w.nodeTransform("NOCOUNT", 9, kIdentity);
  w.u32(0x80000000);
  w.info(1, 2, 3);
  w.end();
  ObjectSet set;
  ASSERT_TRUE(readStream(set, w));
  const AnimNode* empty = findNode(set, 5);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->nodeKind, 0x8);
  EXPECT_STREQ(empty->nodeName, "EMPTY");
  EXPECT_EQ(empty->nodeTransforms[1].scale.z, 1.0f);
  EXPECT_EQ(empty->nodeMesh, nullptr);
  const AnimNode* noCount = findNode(set, 6);
  ASSERT_NE(noCount, nullptr);
  EXPECT_EQ(noCount->nodeLink, 9);
  EXPECT_EQ(noCount->nodeMesh, nullptr);
  EXPECT_EQ(set.info[2], 3u);
}

TEST(ChunkStream, EndAloneUnknownTagsAndTwoMaterials) {
  ObjectFileWriter end;
  end.end();
  end.info(1, 1, 1);  // after ENDF: never read
  ObjectSet set;
  ASSERT_TRUE(readStream(set, end));
  EXPECT_EQ(set.nodes.count, 0);
  EXPECT_EQ(set.materials.count, 0);
  EXPECT_EQ(set.info[0], 0u);

  ObjectFileWriter w;
  const uint32_t a[kObjectMaterialWords]{1};
  const uint32_t b[kObjectMaterialWords]{2};
  w.material(a);
  w.tag("XYZW");  // no handler: the next four bytes are the next tag
  w.material(b);
  ASSERT_TRUE(readStream(set, w));  // ends at the stream's end, without ENDF
  ASSERT_EQ(set.materials.count, 2);
  EXPECT_EQ(set.materials.head->payload.values[0], 1u);
  EXPECT_EQ(set.materials.tail->payload.values[0], 2u);
}

TEST(ChunkStream, LaterTransformChunkOverwrites) {
  ObjectFileWriter w;
  triangleMesh(w, 1, "FIRST");
  NodeTransform moved[2] = {kIdentity[0], kIdentity[1]};
  moved[0].position = Vec3(4, 5, 6);
  moved[1].rotation = Quaternion(0, 3, 0, 4);
  w.light(1, 2, "SECOND", moved);
  triangleMesh(w, 1, "THIRD");  // a second mesh replaces the first, which is released
  w.end();
  ObjectSet set;
  ASSERT_TRUE(readStream(set, w));
  ASSERT_EQ(set.nodes.count, 1);
  const AnimNode& node = set.nodes.head->payload;
  EXPECT_STREQ(node.nodeName, "THIRD");
  EXPECT_EQ(node.nodeKind, 0);
  ObjectFileWriter light;
  light.light(1, 2, "SECOND", moved);
  ASSERT_TRUE(readStream(set, light));
  EXPECT_STREQ(node.nodeName, "SECOND");
  EXPECT_EQ(node.nodeKind, 2);
  EXPECT_EQ(node.nodeTransforms[0].position.y, 5.0f);
  EXPECT_FLOAT_EQ(node.nodeTransforms[1].rotation.x, 0.6f);
  EXPECT_NE(node.nodeMesh, nullptr);  // a light chunk leaves the mesh
}

TEST(ChunkStream, LaterLoadUpdatesLiveNodesInPlace) {
  ObjectSet set;
  ASSERT_TRUE(readStream(set, sampleObjectStream(SampleObject{})));
  const MeshObject* mesh = findNode(set, 1)->nodeMesh;
  const uint32_t nv = uint32_t(mesh->vertexCount);
  std::vector<Vec3> positions(2 * nv, Vec3(1, 2, 3));
  ObjectFileWriter w;
  w.floatMorphFrames(1, "NEW", ObjectMorphFrames{positions.data(), 2, nv});
  ObjectKeyFrame key{0, Vec3(9, 9, 9), Quaternion(1, 0, 0, 0)};
  w.keyFrames(1, 0x2, &key, 1);
  w.end();
  ASSERT_TRUE(readStream(set, w));
  const AnimNode* node = findNode(set, 1);
  EXPECT_EQ(set.nodes.count, 3);
  EXPECT_EQ(node->nodeMesh, mesh);  // the scene's pointer to the mesh stays good
  EXPECT_EQ(mesh->morphKeyCount, 2);
  EXPECT_EQ(mesh->morphKeys[1][0].position.z, 3.0f);
  EXPECT_STREQ(mesh->objectText, "NEW");
  EXPECT_STREQ(node->nodeName, "TORUS");
  EXPECT_EQ(node->nodeKeys.count, 4);  // frame 0 updated, not added
  EXPECT_EQ(node->nodeKeys.head->payload.position->x, 9.0f);
  EXPECT_NE(node->nodeKeys.head->payload.rotation, nullptr);
}

// Streams refused whole: each is read into a set that holds the sample, and
// the set must be as it was (also when the refused stream touched its nodes).
TEST(ChunkStream, RefusedStreamsLeaveTheSetUnchanged) {
  struct Case {
    const char* what;
    ObjectFileWriter stream;
  };
  // Changes to the live nodes first, so that a refusal must undo them.
  const auto prefix = [](ObjectFileWriter& w) {
    const uint32_t values[kObjectMaterialWords]{};
    w.material(values);
    w.info(9, 9, 9);
    w.camera(1, 7, "RENAMED", kIdentity);
    triangleMesh(w, 2);
    w.texture(3, "x.png");
  };
  {
    ObjectFileWriter alone;
    prefix(alone);
    ObjectSet set;
    ASSERT_TRUE(readStream(set, sampleObjectStream(SampleObject{})));
    ASSERT_TRUE(readStream(set, alone));
    EXPECT_STREQ(findNode(set, 1)->nodeName, "RENAMED");
  }
  std::vector<Case> cases;
  auto add = [&cases, &prefix](const char* what) -> ObjectFileWriter& {
    cases.push_back({what, ObjectFileWriter{}});
    ObjectFileWriter& w = cases.back().stream;
    prefix(w);
    return w;
  };
  add("tag past the stream").stream.push_back('E');
  add("body past the stream").tag("MAT_");
  add("string without its NUL").tag("TEX_");
  cases.back().stream.u32(1);
  cases.back().stream.stream.push_back('a');
  {
    ObjectFileWriter& w = add("face index at the vertex count");
    w.tag("MESH");
    w.u32(0);
    w.u32(8);
    w.nodeTransform("BAD", -1, kIdentity);
    w.u32(1);
    w.u32(1);
    w.vec3(Vec3(0, 0, 0));
    w.f32(0);
    w.f32(0);
    for (uint32_t v : {0u, 0u, 1u, 0u, 0u}) w.u32(v);
  }
  {
    ObjectFileWriter& w = add("vertex count past the data");
    w.tag("MESH");
    w.u32(0);
    w.u32(8);
    w.nodeTransform("BAD", -1, kIdentity);
    w.u32(0x7FFFFFFF);
    w.u32(0);
  }
  {
    ObjectFileWriter& w = add("extra record of 33 entries");
    w.tag("MESH");
    w.u32(0x4);
    w.u32(8);
    w.nodeTransform("BAD", -1, kIdentity);
    w.u32(1);
    w.u32(0);
    w.vec3(Vec3(0, 0, 0));
    w.f32(0);
    w.f32(0);
    w.u32(0);
    w.u32(33);
    w.stream.insert(w.stream.end(), 33 * 24, 0);
    w.u32(0x80000000);
  }
  {
    ObjectFileWriter& w = add("morph frames for a node without mesh");
    const Vec3 p[3]{};
    w.morphFrames(3, 1, ObjectMorphFrames{p, 1, 3});
  }
  {
    ObjectFileWriter& w = add("morph frames of another vertex count");
    const Vec3 p[4]{};
    w.morphFrames(2, 1, ObjectMorphFrames{p, 1, 4});
  }
  {
    ObjectFileWriter& w = add("morph frames of the live mesh, cut short");
    w.animationHeader("ANIM", 1, 2, 0x40);
    w.u32(2);
    w.u32(SampleObject{}.rings * SampleObject{}.segments);
  }
  {
    ObjectFileWriter& w = add("more than 512 morph frames");
    w.animationHeader("ANI3", 2, 513, 0x40);
    w.u32(0);
    w.u32(3);
    w.stream.insert(w.stream.end(), 513 * 36, 0);
  }
  {
    ObjectFileWriter& w = add("key frames past the data");
    w.animationHeader("ANIM", 1, 1000, 0);
    w.u32(0);
  }
  {
    ObjectFileWriter& w = add("ANI2 text past the data");
    w.animationHeader("ANI2", 2, 0, 0x40);
    w.u32(0xFFFFFFF0);
    w.u32(3);
  }
  for (const Case& c : cases) {
    ObjectSet set;
    ASSERT_TRUE(readStream(set, sampleObjectStream(SampleObject{})));
    const SetSnapshot before(set);
    EXPECT_FALSE(readStream(set, c.stream)) << c.what;
    EXPECT_TRUE(SetSnapshot(set) == before) << c.what;
    EXPECT_STREQ(findNode(set, 1)->nodeName, "TORUS") << c.what;
  }
}

TEST(ChunkStream, RefusedFiles) {
  ObjectFileWriter w;
  w.end();
  const std::vector<uint8_t> good = w.file(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> noB(good.begin(), good.begin() + 37 + 8);  // the empty block A alone
  std::vector<uint8_t> lyingRaw = good;
  // Block B's raw size (after A's eight bytes of sizes at offset 37) grown by one.
  lyingRaw[37 + 8 + 4] += 1;
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[8] = '2';
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 37);
  const Case kCases[] = {{"wrong magic", wrongMagic}, {"header only", headerOnly}, {"one block", noB},
                         {"raw size that does not inflate", lyingRaw}};
  ASSERT_EQ(good.size(), 37u + 8 + 8 + good[37 + 8]);
  for (const Case& c : kCases) {
    ObjectSet set;
    EXPECT_FALSE(set.loadChunkBytes(c.file.data(), c.file.size())) << c.what;
    EXPECT_EQ(set.nodes.count, 0) << c.what;
  }
  ObjectSet set;
  EXPECT_TRUE(set.loadChunkBytes(good.data(), good.size()));
}

// A chunk file's blocks cost what their streams yield, not what they claim: a
// block of 4.2 MB whose sizes claim 4 GB (as much as the inflate ratio lets
// its size claim) is refused as cheaply as a small file loads.
TEST(ChunkStream, BlocksClaimingFarMoreThanTheyHoldAreRefusedCheaply) {
  const ClaimingStreams streams = claimingStreams(42);
  const std::vector<uint8_t>& garbage = streams.garbage;
  const std::vector<uint8_t>& shortStream = streams.shortStream;
  // The sample object in block A alone; its empty block B is the last 8 bytes.
  std::vector<uint8_t> sample = sampleObjectStream(SampleObject{}).file(UINT32_MAX);
  sample.resize(sample.size() - 8);
  uint32_t sampleRaw = 0;
  std::memcpy(&sampleRaw, sample.data() + 37 + 4, 4);
  const auto withBlock = [](std::vector<uint8_t> head, uint32_t rawSize, const std::vector<uint8_t>& stream) {
    ByteBuilder b;
    b.bytes = std::move(head);
    b.u32(static_cast<uint32_t>(stream.size())).u32(rawSize);
    b.bytes.insert(b.bytes.end(), stream.begin(), stream.end());
    return b.bytes;
  };
  ByteBuilder header;
  header.raw("QRV3Dv1.1", 9).zeros(28);
  const std::vector<uint8_t> emptyB(8, 0);
  const auto withEmptyB = [&](std::vector<uint8_t> file) {
    file.insert(file.end(), emptyB.begin(), emptyB.end());
    return file;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } const kCases[] = {
      {"garbage in block A", withEmptyB(withBlock(header.bytes, UINT32_MAX, garbage))},
      {"a stream in block A that ends at 16 MiB", withEmptyB(withBlock(header.bytes, UINT32_MAX, shortStream))},
      {"garbage in block B after the sample object", withBlock(sample, UINT32_MAX - sampleRaw, garbage)},
  };
  ASSERT_TRUE(writeWithZeroTail("small.3d", withEmptyB(sample), 0));
  for (const Case& c : kCases) {
    ASSERT_TRUE(writeWithZeroTail("claim.3d", c.file, 0)) << c.what;
    const LoadCost cost = costOfLoad([] { return ObjectSet().load("small.3d"); },
                                     [] { return ObjectSet().load("claim.3d"); });
    std::remove("claim.3d");
    expectCheapLoad(cost, false, c.what);
  }
  std::remove("small.3d");
}

TEST(ChunkStream, JoinPackedBlocks) {
  const uint8_t bBytes[2] = {4, 5};
  struct Case {
    std::vector<uint8_t> a;
    const uint8_t* b;
    uint32_t bSize;
    std::vector<uint8_t> expected;
  };
  const Case kCases[] = {{{1, 2, 3}, bBytes, 2, {1, 2, 3, 4, 5}},
                         {{1, 2, 3}, nullptr, 0, {1, 2, 3}},
                         {{}, bBytes, 2, {4, 5}},
                         {{}, nullptr, 0, {}}};
  for (const Case& c : kCases) {
    ByteStreamReader a;
    if (!c.a.empty()) {
      a.data = static_cast<uint8_t*>(std::malloc(c.a.size()));
      std::memcpy(a.data, c.a.data(), c.a.size());
      a.size = static_cast<uint32_t>(c.a.size());
      a.position = 2;
    }
    ByteStreamReader joined = joinPackedBlocks(&a, c.b, c.bSize);
    EXPECT_FALSE(joined.failed);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.size, 0u);
    EXPECT_EQ(joined.position, 0u);
    ASSERT_EQ(joined.size, c.expected.size());
    EXPECT_TRUE(c.expected.empty() || std::memcmp(joined.data, c.expected.data(), c.expected.size()) == 0);
    joined.release();
  }
}

}  // namespace
}  // namespace kro
