#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "collision_fixture.h"
#include "geometry/mesh/face_grid.h"

namespace kro {
namespace {

using namespace collision_fixture;

// Body 0: a mesh of one tilted triangle (normal (2, 0, -1) / sqrt 5), all its
// edges owned; body 1: a large flat triangle in z = 0, normal +z.
struct MeshPair {
  CollisionWorld w;
  TriangleMesh meshA{1};
  TriangleMesh meshB{1};

  MeshPair(const Vec3& a0, const Vec3& a1, const Vec3& a2) {
    meshA.set(0, a0, a1, a2, 0);
    meshB.set(0, Vec3(-3, -3, 0), Vec3(0, 4, 0), Vec3(3, -3, 0), 0);
    for (MeshFace* face : {&meshA.mesh.faces[0], &meshB.mesh.faces[0]}) {
      face->radius = 5.0f;
      for (uint32_t& owner : face->neighbour) owner = 1;
      for (Vec2& uv : face->uv) uv.set(0.25f, 0.75f);
    }
    for (int i = 0; i < 2; ++i) {
      Prop& body = w.bodies[i];
      body.shapeType = kShapeMesh;
      body.exactMesh = 1;
      body.mesh = i == 0 ? &meshA.mesh : &meshB.mesh;
      body.boundingRadius = i == 0 ? 1.5f : 5.0f;
      place(body, Vec3(0, 0, 0), identityOrientation());
    }
  }
  EnvPhysic& env() { return *w.env; }
  MeshFace& faceA() { return meshA.mesh.faces[0]; }
};

TEST(CollideMeshMesh, EdgesOfAPiercingFaceB) {
  MeshPair t(Vec3(0.5f, -0.5f, 1), Vec3(0.5f, 0.5f, 1), Vec3(-0.5f, 0, -1));
  EXPECT_EQ(t.env().collideMeshMesh(0, 1, 0), 1u);
  EXPECT_EQ(t.env().contactCount, 0);
  EXPECT_EQ(t.env().collideMeshMesh(0, 1, 1), 1u);
  ASSERT_EQ(t.env().contactCount, 2);
  const float ys[2] = {0.25f, -0.25f};  // edges 1-2 and 2-0 cross halfway
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(t.env().contactPoint[i].y, ys[i], 1e-6f);
    EXPECT_NEAR(t.env().contactPoint[i].z, 0.0f, 1e-6f);
    EXPECT_EQ(t.env().contactNormal[i].z, 1.0f);
    EXPECT_EQ(t.env().contactDepth[i], 0.0f);
    EXPECT_EQ(t.env().contactOther[i], 1u);
  }
  // Both short parts are half an edge, (-0.5, -0.25, -1) and (0.5, -0.25, 1): the
  // record keeps the longest length and their sum.
  EXPECT_NEAR(t.env().leastDepth, std::sqrt(0.25f + 0.0625f + 1.0f), 1e-6f);
  EXPECT_NEAR(t.env().leastAxis.x, 0.0f, 1e-6f);
  EXPECT_NEAR(t.env().leastAxis.y, -0.5f, 1e-6f);
  EXPECT_EQ(t.faceA().mark, 1u);
  // The faces' texture coordinates are not used as scratch.
  for (const Vec2& uv : t.faceA().uv) {
    EXPECT_EQ(uv.x, 0.25f);
    EXPECT_EQ(uv.y, 0.75f);
  }
}

TEST(CollideMeshMesh, Cases) {
  struct Case {
    const char* name;
    Vec3 a0, a1, a2;
    int unowned;  // edge of A's face without the owner flag, -1 for none
    uint32_t result;
    int contacts;
    bool recordWritten;
  };
  const Case cases[] = {
      {"one edge not owned", {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, 0, -1}, 1, 1, 1, true},
      {"perpendicular faces", {0, -0.5f, 1}, {0, 0.5f, 1}, {0, 0, -1}, -1, 0, 0, false},
      {"an end on B's plane", {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, 0, 0}, -1, 0, 0, false},
      // Beyond B's edge y = -3: no contact, but the crossings update the record.
      {"crossing outside B", {0.5f, -4.5f, 1}, {0.5f, -3.5f, 1}, {-0.5f, -4, -1}, -1, 0, 0, true},
      // Edge 2-0 crosses exactly on B's edge y = -3: inside.
      {"crossing on B's edge", {0.5f, -3, 1}, {0.5f, -2, 1}, {-0.5f, -3, -1}, -1, 1, 2, true},
  };
  for (const Case& c : cases) {
    MeshPair t(c.a0, c.a1, c.a2);
    if (c.unowned >= 0) t.faceA().neighbour[c.unowned] = 0;
    EXPECT_EQ(t.env().collideMeshMesh(0, 1, 1), c.result) << c.name;
    EXPECT_EQ(t.env().contactCount, c.contacts) << c.name;
    EXPECT_EQ(t.env().leastDepth > 0.0f, c.recordWritten) << c.name;
  }
}

TEST(CollideMeshMesh, WithoutAMeshNothingIsFound) {
  MeshPair t(Vec3(0.5f, -0.5f, 1), Vec3(0.5f, 0.5f, 1), Vec3(-0.5f, 0, -1));
  t.w.bodies[1].mesh = nullptr;
  t.env().leastDepth = 3.0f;
  t.env().leastAxis = Vec3(1, 1, 1);
  EXPECT_EQ(t.env().collideMeshMesh(0, 1, 1), 0u);
  EXPECT_EQ(t.env().contactCount, 0);
  EXPECT_EQ(t.env().leastDepth, 0.0f);
  EXPECT_EQ(t.env().leastAxis.lengthSquared(), 0.0f);
}

TEST(CollideMeshMesh, GridCellsFarFromTheOtherBodyHoldNoCandidates) {
  for (const bool withGrid : {false, true}) {
    MeshPair t(Vec3(0.5f, -0.5f, 1), Vec3(0.5f, 0.5f, 1), Vec3(-0.5f, 0, -1));
    t.faceA().radius = 10.0f;
    t.w.bodies[1].boundingRadius = 12.0f;
    place(t.w.bodies[1], Vec3(0, 0, 20), identityOrientation());
    t.meshB.mesh.faces[0].radius = 30.0f;
    auto grid = std::make_unique<FaceGrid>();
    grid->counts[0] = grid->counts[1] = grid->counts[2] = 1;
    grid->cells[0].centre = Vec3(0, 0, -30);  // 50 from B, beyond twice its radius
    if (withGrid) t.w.bodies[0].faceGrid = grid.get();
    EXPECT_EQ(t.env().collideMeshMesh(0, 1, 1), withGrid ? 0u : 1u);
    EXPECT_EQ(grid->cells[0].near, 0);
    t.w.bodies[0].faceGrid = nullptr;
  }
}

}  // namespace
}  // namespace kro
