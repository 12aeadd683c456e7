// fishes.3d of the generated tree: nodes with keys 0, 1 and 2, each a flat
// fish outline in y = 0 from x = 0 to about 20 of 40 to 100 faces, whose every
// vertex finds two z values or more among the vertices within 0.1 of its x
// (the fishes scene puffs the outline up by that span).
#include <gtest/gtest.h>

#include <set>

#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/show/show_tree.h"

namespace kro::test {
namespace {

TEST(ShowFishesData, ThreeFlatOutlinesWithTwoZValuesInEverySlice) {
  ObjectSet set;
  ASSERT_TRUE(set.load(showPath("fishes.3d").c_str()));
  ASSERT_EQ(set.nodes.count, 3);
  int32_t key = 0;
  for (const KeyedListNode<AnimNode>* node = set.nodes.head; node != nullptr; node = node->next, ++key) {
    SCOPED_TRACE(key);
    EXPECT_EQ(node->key, key);
    const MeshObject* const mesh = node->payload.nodeMesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_GE(mesh->faceCount, 40);
    EXPECT_LE(mesh->faceCount, 100);
    float minX = 1e9f;
    float maxX = -1e9f;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
      const Vec3& p = mesh->vertices[i].position;
      EXPECT_EQ(p.y, 0.0f);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      std::set<float> zValues;
      for (int32_t j = 0; j < mesh->vertexCount; ++j) {
        const Vec3& q = mesh->vertices[j].position;
        if (q.x > p.x - 0.1f && q.x < p.x + 0.1f) zValues.insert(q.z);
      }
      EXPECT_GE(zValues.size(), 2u) << "vertex " << i;
    }
    EXPECT_EQ(minX, 0.0f);
    EXPECT_GT(maxX, 17.0f);
    EXPECT_LT(maxX, 23.0f);
  }
}

}  // namespace
}  // namespace kro::test
