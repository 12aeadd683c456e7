/*
 * Checks how a fixed object carries a mesh into world space. setup() takes the mesh, restitution,
 * friction and a tree depth, then builds the face tree and fills the mesh's world positions, its
 * world normals and the object's matrix. updateTransform() refreshes the world fields without
 * another setup, either from the mesh's ROT and POS or, with externalMatrix set, from the matrix
 * already stored. Expected values are built afresh by pose() and applied with transformPoint().
 */
#include "geometry/mesh/fixed_object.h"

#include <gtest/gtest.h>

#include "geometry/mesh/mesh_object.h"
#include "tests/geometry/bsp/face_tree_depth.h"

namespace kro {
namespace {

void expectNear(const Vec3& v, const Vec3& w) {
  EXPECT_NEAR(v.x, w.x, 1e-4f);
  EXPECT_NEAR(v.y, w.y, 1e-4f);
  EXPECT_NEAR(v.z, w.z, 1e-4f);
}

void expectMatrix(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(a.m[r][c], b.m[r][c]) << r << "," << c;
  }
}

// Identity, rotation by ROT (Euler degrees), translation by POS.
Matrix4 pose(const Vec3& rot, const Vec3& pos) {
  Matrix4 m{};
  m.setIdentity();
  m.rotateEulerDegrees(rot.x, rot.y, rot.z);
  m.translate(pos.x, pos.y, pos.z);
  return m;
}

// A fixed object over a 4 x 2 x 3 box placed by POS and ROT.
struct Fixture {
  MeshObject mesh;
  FixedObject fixed;
  Fixture() {
    mesh.makeBox(4, 2, 3);
    // Unequal box sides and nonzero values in every component of POS and ROT make a dropped axis
    // or a swapped order of rotation and translation show up.
    mesh.POS.set(5, -1, 2);
    mesh.ROT.set(30, 45, 10);
  }
  ~Fixture() {
    fixed.faceTree.destroy();
    mesh.freeMeshData();
  }
};

void expectWorldFieldsFollow(const MeshObject& mesh) {
  const Matrix4 world = pose(mesh.ROT, mesh.POS);
  // Normals are directions, so they are compared under the rotation alone: the zero position keeps
  // POS from shifting them.
  const Matrix4 turn = pose(mesh.ROT, Vec3(0, 0, 0));
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    expectNear(mesh.vertices[i].worldPosition, transformPoint(mesh.vertices[i].position, world));
    expectNear(mesh.vertices[i].worldNormal, transformPoint(mesh.vertices[i].normal, turn));
  }
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    expectNear(mesh.faces[f].worldNormal, transformPoint(mesh.faces[f].normal, turn));
  }
}

TEST(FixedObject, SetupBuildsTreeWorldFieldsAndMatrix) {
  Fixture t;
  t.fixed.setup(&t.mesh, 0.2f, 0.3f, 3);
  EXPECT_EQ(t.fixed.mesh, &t.mesh);
  EXPECT_FLOAT_EQ(t.fixed.restitution, 0.2f);
  EXPECT_FLOAT_EQ(t.fixed.friction, 0.3f);
  ASSERT_NE(t.fixed.faceTree.root, nullptr);
  EXPECT_EQ(depthOf(t.fixed.faceTree.root), 3);
  expectWorldFieldsFollow(t.mesh);
  expectMatrix(t.fixed.matrix, pose(t.mesh.ROT, t.mesh.POS));
}

TEST(FixedObject, SetupAtDepthZeroKeepsOneLeaf) {
  Fixture t;
  t.fixed.setup(&t.mesh, 0.7f, 0.3f, 0);
  EXPECT_EQ(t.fixed.faceTree.root->kind, kFaceTreeLeaf);
  // Six sides of two triangles each: without a split all 12 faces stay in the root's list.
  EXPECT_EQ(t.fixed.faceTree.root->faceList->count, 12);
}

TEST(FixedObject, UpdateTransformFollowsAMovedMesh) {
  Fixture t;
  t.fixed.setup(&t.mesh, 0.1f, 0.1f, 3);
  t.mesh.POS.set(-2, 7, 0.5f);
  t.mesh.ROT.set(0, 90, 0);
  t.fixed.updateTransform(0);
  expectWorldFieldsFollow(t.mesh);
  expectMatrix(t.fixed.matrix, pose(t.mesh.ROT, t.mesh.POS));
  // The tree stays in local space; the matrix places a world sphere on it.
  const Vec3 faceCorner = t.mesh.faces[0].vp[0]->worldPosition;
  const LinkedList<int32_t>* near = t.fixed.faceTree.querySphere(faceCorner.x, faceCorner.y, faceCorner.z, 0.01f,
                                                                 t.fixed.matrix);
  bool found = false;
  // Face 0 supplied the corner, so its index must be among the results; |= keeps a hit once one
  // node has matched.
  for (const LinkedListNode<int32_t>* at = near->head; at != nullptr; at = at->next) found |= at->payload == 0;
  EXPECT_TRUE(found);
}

TEST(FixedObject, ExternalMatrixMovesTheMeshByTheStoredMatrix) {
  Fixture t;
  t.fixed.setup(&t.mesh, 0.2f, 0.3f, 3);
  const Matrix4 stored = pose(Vec3(0, 0, 90), Vec3(10, 20, 30));
  // Overwritten after setup and unlike the mesh's ROT of (30, 45, 10), so world fields still
  // computed from ROT and POS would fail the checks below.
  t.fixed.matrix = stored;
  t.fixed.externalMatrix = 1;
  t.mesh.POS.set(0, 0, 0);  // not read on this path
  t.fixed.updateTransform(0);
  expectMatrix(t.fixed.matrix, stored);
  const Matrix4 turn = pose(Vec3(0, 0, 90), Vec3(0, 0, 0));
  for (int32_t i = 0; i < t.mesh.vertexCount; ++i) {
    expectNear(t.mesh.vertices[i].worldPosition, transformPoint(t.mesh.vertices[i].position, stored));
    expectNear(t.mesh.vertices[i].worldNormal, transformPoint(t.mesh.vertices[i].normal, turn));
  }
}

}  // namespace
}  // namespace kro
