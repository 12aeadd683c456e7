// make_scene --object: each named object's file loads through ObjectSet::load
// into the torus with its morph frames and key frames; written twice, the
// same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/maker/named_objects.h"

namespace kro {
namespace {

// A file that does not open gives an empty vector instead of an error, so the caller asserts the
// write before it reads.
std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NamedObjects, EachLoadsWithItsMeshMorphFramesAndKeys) {
  int32_t count = 0;
  const NamedObject* const objects = namedObjects(count);
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    const NamedObject& o = objects[i];
    SCOPED_TRACE(o.name);
    EXPECT_EQ(findNamedObject(o.name), &o);
    // The process id in the name keeps test processes that run at the same time from writing over
    // each other's file.
    const std::string path = ::testing::TempDir() + "kro_object_" + std::to_string(getpid()) + "_" + o.name + ".3d";
    ASSERT_TRUE(writeObjectFile(o, path.c_str()));
    // The bytes are copied out before the second write, because that write goes to the same path
    // and replaces them.
    const std::vector<char> first = bytesOf(path);
    ASSERT_TRUE(writeObjectFile(o, path.c_str()));
    EXPECT_TRUE(bytesOf(path) == first);
    ObjectSet set;
    ASSERT_TRUE(set.load(path.c_str()));
    const AnimNode* torus = nullptr;
    for (const KeyedListNode<AnimNode>* n = set.nodes.head; n != nullptr; n = n->next) {
      // The pointer leads into a node owned by the set, so it is good only until set.clear()
      // below.
      if (n->key == 1) torus = &n->payload;
    }
    ASSERT_NE(torus, nullptr);
    ASSERT_NE(torus->nodeMesh, nullptr);
    // The rings and the segments both close on themselves, so no seam vertices are added and each
    // grid cell gives two triangles: 6 rings of 4 segments make 24 vertices and 48 faces.
    EXPECT_EQ(torus->nodeMesh->vertexCount, static_cast<int32_t>(o.shape.rings * o.shape.segments));
    EXPECT_EQ(torus->nodeMesh->faceCount, static_cast<int32_t>(2 * o.shape.rings * o.shape.segments));
    EXPECT_EQ(torus->nodeMesh->morphKeyCount, static_cast<int32_t>(o.shape.morphFrames));
    EXPECT_EQ(torus->nodeKeys.count, static_cast<int32_t>(o.shape.keyFrames));
    set.clear();
    std::remove(path.c_str());
  }
  EXPECT_EQ(findNamedObject("no such object"), nullptr);
}

}  // namespace
}  // namespace kro
