// plume.3d and synapse.3d: each loads as the peacock and synapse scenes load
// it, with a first mesh of the shape and size they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/show/show_tree.h"

namespace kro::test {
namespace {

struct Bounds {
  Vec3 low{FLT_MAX, FLT_MAX, FLT_MAX};
  Vec3 high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

Bounds boundsOf(const MeshObject& mesh) {
  Bounds b;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3& p = mesh.vertices[i].position;
    b.low = Vec3(std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z));
    b.high = Vec3(std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z));
  }
  return b;
}

// Every corner of a face has a unit normal and finite texture coordinates.
void expectNormalsAndUv(const MeshObject& mesh, const char* file) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (const uint32_t i : mesh.faces[f].v) {
      const MeshVertex& v = mesh.vertices[i];
      ASSERT_NEAR(v.normal.length(), 1.0, 1e-3) << file << " vertex " << i;
      ASSERT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y)) << file << " vertex " << i;
    }
  }
}

TEST(ShowObjects, TheFeatherLiesAlongZFromZeroToThree) {
  ObjectSet set;
  ASSERT_TRUE(set.load(showPath("plume.3d").c_str()));
  ASSERT_NE(set.nodes.head, nullptr);
  const MeshObject* mesh = set.nodes.head->payload.nodeMesh;
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->faceCount, 200);
  const Bounds b = boundsOf(*mesh);
  EXPECT_FLOAT_EQ(b.low.z, 0.0f);
  EXPECT_FLOAT_EQ(b.high.z, 3.0f);
  // Narrower than long, and flat but for its bend.
  EXPECT_LT(b.high.x - b.low.x, 1.5f);
  EXPECT_LT(b.high.y - b.low.y, 0.5f);
  expectNormalsAndUv(*mesh, "plume.3d");
  // u across the width, v along the length.
  EXPECT_FLOAT_EQ(mesh->vertices[0].uv0.x, 0.0f);
  EXPECT_FLOAT_EQ(mesh->vertices[mesh->vertexCount - 1].uv0.y, 1.0f);
}

TEST(ShowObjects, TheSynapseIsABlobWithFiveArms) {
  ObjectSet set;
  ASSERT_TRUE(set.load(showPath("synapse.3d").c_str()));
  ASSERT_NE(set.nodes.head, nullptr);
  const MeshObject* mesh = set.nodes.head->payload.nodeMesh;
  ASSERT_NE(mesh, nullptr);
  EXPECT_GE(mesh->faceCount, 300);
  EXPECT_LE(mesh->faceCount, 600);
  // Five arms reach out of the unit blob: the vertices beyond radius 2 point
  // in five directions, each far from the others.
  std::vector<Vec3> arms;
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    Vec3 d = mesh->vertices[i].position;
    if (d.length() < 2.0) continue;
    d.normalize();
    bool known = false;
    for (const Vec3& a : arms) known = known || a.x * d.x + a.y * d.y + a.z * d.z > 0.95f;
    if (!known) arms.push_back(d);
  }
  EXPECT_EQ(arms.size(), 5u);
  expectNormalsAndUv(*mesh, "synapse.3d");
}

}  // namespace
}  // namespace kro::test
