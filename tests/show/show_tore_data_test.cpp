// tore.3d: the torus the torus scene reads, as the object loader gives it.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/show/show_tree.h"

namespace kro::test {
namespace {

TEST(ShowTore, OneMeshNodeHoldsATorusOfRadii1And035WithOutwardNormals) {
  ObjectSet set;
  ASSERT_TRUE(set.load(showPath("tore.3d").c_str()));
  ASSERT_EQ(set.nodes.count, 1);
  const MeshObject* mesh = set.nodes.head->payload.nodeMesh;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->vertexCount, 24 * 12);
  ASSERT_EQ(mesh->faceCount, 2 * 24 * 12);
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex& v = mesh->vertices[i];
    const Vec3& p = v.position;
    const float fromAxis = std::sqrt(p.x * p.x + p.z * p.z);
    // The centre of the tube's circle through this vertex, and its offset.
    const float cx = p.x / fromAxis;
    const float cz = p.z / fromAxis;
    const Vec3 offset(p.x - cx, p.y, p.z - cz);
    EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z), 0.35f, 1e-5f) << i;
    const Vec3& n = v.normal;
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-4f) << i;
    // Smooth normals point away from the tube's centre line.
    EXPECT_GT((n.x * offset.x + n.y * offset.y + n.z * offset.z) / 0.35f, 0.95f) << i;
    EXPECT_GE(v.uv0.x, 0.0f);
    EXPECT_LT(v.uv0.x, 1.0f);
    EXPECT_GE(v.uv0.y, 0.0f);
    EXPECT_LT(v.uv0.y, 1.0f);
  }
}

}  // namespace
}  // namespace kro::test
