/*
 * Checks how a MeshObject moves, measures, rewinds and clears its geometry, on meshes small enough
 * to work out by hand. A test builds its mesh in an OwnedMesh, sets the inputs that matter, calls
 * one method or a short chain of them, and reads the fields back. World results are read from
 * worldPosition and worldNormal, while applyTransform and the recentre calls are judged by the
 * stored positions and the geometryChanged mark. Flags and marks are preset to a different value
 * first, so that the expected one can only come from the call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

TEST(MeshTransform, WorldTransformTranslatesPositionsOnly) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  m.mesh.vertices[1].normal.set(0, 0, 1);
  m.mesh.faces[0].normal.set(0, 1, 0);
  m.mesh.POS.set(1, 2, 3);
  m.mesh.updateWorldTransform();
  // Vertex 1 at (1, 0, 0) plus POS (1, 2, 3) gives (2, 2, 3). Normals are directions, so an offset
  // must leave them as they were set.
  expectVec(m.mesh.vertices[1].worldPosition, 2, 2, 3);
  expectVec(m.mesh.vertices[1].worldNormal, 0, 0, 1);
  expectVec(m.mesh.faces[0].worldNormal, 0, 1, 0);
}

TEST(MeshTransform, WorldTransformRotatesBeforeTranslating) {
  OwnedMesh m;
  buildMesh(m.mesh, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}});
  m.mesh.vertices[0].normal.set(1, 0, 0);
  m.mesh.ROT.set(0, 0, 90);
  m.mesh.POS.set(10, 0, 0);
  m.mesh.updateWorldTransform();
  // The expected direction comes from the same Euler call, so the test fixes the order of the
  // steps and not the sense of a positive angle. Translating first would turn the offset of 10 as
  // well.
  Matrix4 r{};
  r.setIdentity();
  r.rotateEulerDegrees(0, 0, 90);
  const Vec3 turned = transformPoint(Vec3(1, 0, 0), r);
  expectVec(m.mesh.vertices[0].worldPosition, turned.x + 10, turned.y, turned.z);
  expectVec(m.mesh.vertices[0].worldNormal, turned.x, turned.y, turned.z);
}

TEST(MeshTransform, NormalMatrixRowThreeIsAdded) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  m.mesh.vertices[0].normal.set(1, 0, 0);
  m.mesh.faces[0].normal.set(0, 1, 0);
  Matrix4 identity{};
  identity.setIdentity();
  Matrix4 normals = identity;
  // Row 3 takes part in the product for normals: (1, 0, 0) becomes (1, 0, 1) and is not brought
  // back to unit length. A matrix meant only to rotate normals must therefore have zeros there.
  normals.m[3][2] = 1.0f;
  m.mesh.transformVertices(identity, normals);
  expectVec(m.mesh.vertices[0].worldNormal, 1, 0, 1);
  expectVec(m.mesh.faces[0].worldNormal, 0, 1, 1);
}

TEST(MeshTransform, ApplyTransformMovesKeysAndMarksChange) {
  OwnedMesh m;
  buildMesh(m.mesh, {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {{0, 1, 2}});
  m.mesh.morphKeyCount = 1;
  // A key holds one entry per mesh vertex, here 3.
  m.mesh.morphKeys[0] = new MorphKeyVertex[3]{};
  m.mesh.morphKeys[0][1].position.set(0, 4, 0);
  m.mesh.geometryChanged = 0;
  Matrix4 identity{};
  identity.setIdentity();
  // Even an identity transform counts as a change.
  m.mesh.applyTransform(identity, identity);
  EXPECT_EQ(m.mesh.geometryChanged, 1);
  Matrix4 half = identity;
  half.scale(0.5f, 0.5f, 0.5f);
  m.mesh.applyTransform(half, identity);
  expectVec(m.mesh.vertices[0].position, 1, 0, 0);
  expectVec(m.mesh.morphKeys[0][1].position, 0, 2, 0);
}

TEST(MeshBounds, BoxStartsAtItsStartValues) {
  OwnedMesh m;
  // All x values lie above 100000, so x gives 200000 where the true middle would be 250000.
  buildMesh(m.mesh, {{200000, 1, 1}, {300000, 3, 5}, {250000, 2, 3}}, {{0, 1, 2}});
  Vec3 centre{};
  m.mesh.boundingBoxCentre(centre);
  // The minimum x stays at 100000: the box only grows from its start.
  EXPECT_FLOAT_EQ(centre.x, (100000.0f + 300000.0f) * 0.5f);
  EXPECT_FLOAT_EQ(centre.y, 2.0f);
  EXPECT_FLOAT_EQ(centre.z, 3.0f);
  OwnedMesh empty;
  // centre still holds the previous result, so the zeros must be written by the call on the empty
  // mesh.
  empty.mesh.boundingBoxCentre(centre);
  expectVec(centre, 0, 0, 0);
  EXPECT_EQ(empty.mesh.boundingRadius(), 0.0);
  empty.mesh.centroid(centre);
  expectVec(centre, 0, 0, 0);
}

TEST(MeshBounds, VolumeAndRadius) {
  OwnedMesh triangle;
  buildMesh(triangle.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  EXPECT_EQ(triangle.mesh.boundingBoxVolume(), 0.0);
  OwnedMesh cube;
  cube.mesh.makeSharedVertexBox(1, 1, 1);
  EXPECT_DOUBLE_EQ(cube.mesh.boundingBoxVolume(), 1.0);
  // The radius is half the diagonal of the unit cube: sqrt(3 * 0.5 * 0.5).
  EXPECT_NEAR(cube.mesh.boundingRadius(), std::sqrt(0.75), 1e-7);
}

TEST(MeshBounds, RecentreOnCentroidMovesKeysNotPos) {
  OwnedMesh m;
  buildMesh(m.mesh, {{1, 0, 0}, {3, 0, 0}, {2, 3, 0}}, {{0, 1, 2}});
  m.mesh.morphKeyCount = 1;
  m.mesh.morphKeys[0] = new MorphKeyVertex[3]{};
  m.mesh.POS.set(5, 5, 5);
  m.mesh.geometryChanged = 0;
  m.mesh.recentreOnCentroid();
  // The centroid is ((1 + 3 + 2) / 3, 3 / 3, 0) = (2, 1, 0). It is subtracted from the vertices
  // and from the zeroed key alike, and POS does not make up for the shift.
  expectVec(m.mesh.vertices[0].position, -1, -1, 0);
  expectVec(m.mesh.morphKeys[0][2].position, -2, -1, 0);
  expectVec(m.mesh.POS, 5, 5, 5);
  EXPECT_EQ(m.mesh.geometryChanged, 1);
  m.mesh.recentreOnBoundingBox();
  // After the first shift y runs from -1 to 2, so the box centre is at 0.5 and vertex 1 goes from
  // -1 to -1.5.
  expectVec(m.mesh.vertices[1].position, 1, -1.5f, 0);
}

TEST(MeshTransform, FlipWindingSwapsCornersOnly) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  m.mesh.faces[0].normal.set(0, 0, 1);
  m.mesh.vertices[0].normal.set(0, 0, 1);
  m.mesh.faces[0].uv[1].set(0.25f, 0.5f);
  // With 0 only the indices and their vertex pointers swap; texture coordinates stay with the
  // corner slot. A second call restores the order, and an argument of 1 also negates the face and
  // vertex normals.
  m.mesh.flipWinding(0);
  EXPECT_EQ(m.mesh.faces[0].v[1], 2u);
  EXPECT_EQ(m.mesh.faces[0].v[2], 1u);
  EXPECT_EQ(m.mesh.faces[0].vp[1], &m.mesh.vertices[2]);
  EXPECT_FLOAT_EQ(m.mesh.faces[0].uv[1].x, 0.25f);
  EXPECT_FLOAT_EQ(m.mesh.faces[0].normal.z, 1.0f);
  m.mesh.flipWinding(0);
  EXPECT_EQ(m.mesh.faces[0].v[1], 1u);
  m.mesh.flipWinding(1);
  EXPECT_FLOAT_EQ(m.mesh.faces[0].normal.z, -1.0f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[0].normal.z, -1.0f);
}

TEST(MeshTransform, ClearMarksAndAddQuad) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  m.mesh.vertices[2].flag = 5;
  m.mesh.faces[1].mark = 3;
  // 70000 does not fit in 16 bits, so the clear must cover the whole field.
  m.mesh.faces[1].group = 70000;
  m.mesh.faces[1].texture = 9;
  m.mesh.faces[1].uvMap1 = 4;
  m.mesh.clearMarks();
  EXPECT_EQ(m.mesh.vertices[2].flag, 0);
  EXPECT_EQ(m.mesh.faces[1].mark, 0u);
  EXPECT_EQ(m.mesh.faces[1].group, 0u);
  EXPECT_EQ(m.mesh.faces[1].texture, 0);
  EXPECT_EQ(m.mesh.faces[1].uvMap1, 0);
  m.mesh.faces[0].mark = 8;
  // The quad 3, 2, 1, 0 is split over faces 0 and 1, which share corner 1. The old mark of 8 must
  // not survive.
  m.mesh.addQuad(0, 3, 2, 1, 0);
  EXPECT_EQ(m.mesh.faces[0].v[0], 3u);
  EXPECT_EQ(m.mesh.faces[0].v[2], 1u);
  EXPECT_EQ(m.mesh.faces[1].v[1], 1u);
  EXPECT_EQ(m.mesh.faces[1].v[2], 0u);
  EXPECT_EQ(m.mesh.faces[0].mark, 0u);
  EXPECT_FLOAT_EQ(m.mesh.faces[1].uv[2].y, 1.0f);
  EXPECT_FLOAT_EQ(m.mesh.faces[0].uv[1].x, 1.0f);
}

TEST(MeshBounds, FillVertexParameter) {
  OwnedMesh m;
  buildMesh(m.mesh, {{0, 0, 1}, {0, 0, 3}, {0, 4, 2}}, {{0, 1, 2}});
  m.mesh.fillVertexParameter(0, 'Z');
  // On z the range is 1 to 3, so z = 2 maps to (2 - 1) / (3 - 1) = 0.5. The first argument picks
  // the weights slot.
  EXPECT_FLOAT_EQ(m.mesh.vertices[0].weights[0], 0.0f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[1].weights[0], 1.0f);
  EXPECT_FLOAT_EQ(m.mesh.vertices[2].weights[0], 0.5f);
  m.mesh.fillVertexParameter(2, 'R');  // distances 1, 3, sqrt(20)
  EXPECT_FLOAT_EQ(m.mesh.vertices[0].weights[2], 0.0f);
  EXPECT_NEAR(m.mesh.vertices[1].weights[2], 2.0f / (std::sqrt(20.0f) - 1.0f), 1e-6f);
  // Flat on x: every value 0 instead of a division by zero.
  m.mesh.fillVertexParameter(1, 'X');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.mesh.vertices[i].weights[1], 0.0f);
  // Other modes and slots outside 0..3 write nothing.
  m.mesh.vertices[0].weights[3] = 7.0f;
  // Each call fails for one reason: slot 3 is valid but 'S' is no mode, while 4 and -1 come with a
  // valid mode.
  m.mesh.fillVertexParameter(3, 'S');
  m.mesh.fillVertexParameter(4, 'Z');
  m.mesh.fillVertexParameter(-1, 'Z');
  EXPECT_FLOAT_EQ(m.mesh.vertices[0].weights[3], 7.0f);
}

}  // namespace
}  // namespace kro
