// The seed files of the object_set_load and chunk_stream fuzz targets: a file
// of each format and chunk streams with every tag, each of which must load.
// With KRO_OBJECT_SEED_DIR set they are also written to <dir>/<target>/
// (tools/make_object_corpus.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/objects/chunk_stream.h"
#include "formats/objects/object_set.h"
#include "tests/formats/objects/object_set_fixture.h"
#include "tools/scene_maker/object_file_writer.h"

namespace kro {
namespace {

struct Seed {
  const char* target;
  std::string name;
  std::vector<uint8_t> bytes;
};

SampleObject smallSample(const char* morphTag) {
  SampleObject shape;
  shape.rings = 6;
  shape.segments = 4;
  shape.morphFrames = 2;
  shape.keyFrames = 2;
  shape.morphTag = morphTag;
  return shape;
}

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  out.push_back({"object_set_load", "single_mesh", singleMeshFile(4, {0, 1, 2, 1, 2, 3}).bytes});
  out.push_back({"object_set_load", "fixed_point_morph", fixedPointFile(3, 1, 2 * 48).bytes});
  out.push_back({"object_set_load", "chunk_file", sampleObjectStream(smallSample("ANIM")).file(100)});
  for (const char* tag : {"ANIM", "ANI2", "ANI3"}) {
    out.push_back({"chunk_stream", std::string("sample_") + tag, sampleObjectStream(smallSample(tag)).stream});
  }
  // The chunks the sample leaves out: a key layout per flag, a mesh without
  // geometry, one without a vertex count, and an unknown tag.
  ObjectFileWriter w;
  NodeTransform t[2]{};
  for (NodeTransform& x : t) {
    x.rotation.setIdentity();
    x.scale = Vec3(1, 1, 1);
  }
  w.mesh(4, 0x8, "EMPTY", t, nullptr, nullptr);
  w.tag("MESH");
  w.u32(0);
  w.u32(5);
  w.nodeTransform("NOCOUNT", 2, t);
  w.u32(0x80000000);
  const ObjectKeyFrame keys[2] = {{0, Vec3(1, 2, 3), Quaternion(1, 0, 0, 0)}, {5, Vec3(4, 5, 6), Quaternion(0, 1, 0, 0)}};
  for (const uint32_t flags : {0x1u, 0x2u, 0x3u}) w.keyFrames(4, flags, keys, 2);
  w.tag("????");
  w.end();
  out.push_back({"chunk_stream", "node_chunks", w.stream});
  return out;
}

TEST(ObjectSeeds, FuzzSeedsLoad) {
  const char* dir = std::getenv("KRO_OBJECT_SEED_DIR");
  for (const Seed& s : seeds()) {
    EXPECT_LE(s.bytes.size(), 16384u) << s.name;
    ObjectSet set;
    const bool loaded = std::string(s.target) == "chunk_stream"
                            ? readChunkStream(&set, s.bytes.data(), static_cast<uint32_t>(s.bytes.size()))
                            : set.loadBytes(s.bytes.data(), s.bytes.size());
    EXPECT_TRUE(loaded) << s.name;
    EXPECT_GT(set.nodes.count, 0) << s.name;
    if (dir == nullptr) continue;
    const std::string path = std::string(dir) + "/" + s.target + "/" + s.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(std::fwrite(s.bytes.data(), 1, s.bytes.size(), f), s.bytes.size());
    std::fclose(f);
  }
}

}  // namespace
}  // namespace kro
