// Set-up and refresh of a physics fixed object from its mesh.
#include "geometry/mesh/fixed_object.h"

#include "geometry/mesh/mesh_object.h"

namespace kro {
namespace {

// Places a static mesh in the world: setup builds the face tree once, and updateTransform then
// derives the matrix from the mesh's pose or applies an external one to its vertices.
Matrix4 poseMatrix(const MeshObject& mesh) {
  Matrix4 m{};
  m.setIdentity();
  m.rotateEulerDegrees(mesh.ROT.x, mesh.ROT.y, mesh.ROT.z);
  m.translate(mesh.POS.x, mesh.POS.y, mesh.POS.z);
  return m;
}

}  // namespace

void FixedObject::setup(MeshObject* newMesh, float r, float f, int32_t depth) {
  mesh = newMesh;
  restitution = r;
  friction = f;
  // The tree is in local space, so updateTransform can leave it alone when the mesh moves.
  faceTree.build(depth, *mesh);
  mesh->updateWorldTransform();
  matrix = poseMatrix(*mesh);
}

void FixedObject::updateTransform(int32_t) {
  if (externalMatrix == 0) {
    mesh->updateWorldTransform();
    matrix = poseMatrix(*mesh);
    return;
  }
  // Normals are directions, so their copy drops the translation row and keeps the rest.
  Matrix4 normals = matrix;
  normals.m[3][0] = 0.0f;
  normals.m[3][1] = 0.0f;
  normals.m[3][2] = 0.0f;
  mesh->transformVertices(matrix, normals);
}

}  // namespace kro
