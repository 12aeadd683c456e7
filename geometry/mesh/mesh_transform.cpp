// World transforms, in-place transforms, winding, marks and quads of a mesh.
// Points and normals are row vectors times the matrix, row 3 added to both.
#include <utility>

#include "geometry/mesh/mesh_object.h"

namespace kro {

void MeshObject::updateWorldTransform() {
  Matrix4 rotation{};
  rotation.setIdentity();
  rotation.rotateEulerDegrees(ROT.x, ROT.y, ROT.z);
  // The normals need a matrix without the translation: transformPoint adds row 3 to them too, so
  // passing world for both would shift every normal by POS.
  Matrix4 world = rotation;
  world.translate(POS.x, POS.y, POS.z);
  transformVertices(world, rotation);
}

// Reads the local fields and writes only the world ones, so repeated calls do not accumulate.
void MeshObject::transformVertices(const Matrix4& positionMatrix, const Matrix4& normalMatrix) {
  for (int32_t i = 0; i < vertexCount; ++i) {
    MeshVertex& v = vertices[i];
    v.worldPosition = transformPoint(v.position, positionMatrix);
    v.worldNormal = transformPoint(v.normal, normalMatrix);
  }
  for (int32_t f = 0; f < faceCount; ++f) {
    faces[f].worldNormal = transformPoint(faces[f].normal, normalMatrix);
  }
}

// Overwrites the local data, so each call builds on the last. Normals are not renormalised: a
// normalMatrix that scales by 0.4 leaves unit face normals at length 0.4, too short to seed a
// region in the re-triangulation. World fields keep their old values.
void MeshObject::applyTransform(Matrix4 positionMatrix, Matrix4 normalMatrix) {
  for (int32_t i = 0; i < vertexCount; ++i) {
    MeshVertex& v = vertices[i];
    v.position = transformPoint(v.position, positionMatrix);
    v.normal = transformPoint(v.normal, normalMatrix);
  }
  for (int32_t k = 0; k < morphKeyCount; ++k) {
    for (int32_t i = 0; i < vertexCount; ++i) {
      MorphKeyVertex& key = morphKeys[k][i];
      key.position = transformPoint(key.position, positionMatrix);
      key.normal = transformPoint(key.normal, normalMatrix);
    }
  }
  for (int32_t f = 0; f < faceCount; ++f) {
    faces[f].normal = transformPoint(faces[f].normal, normalMatrix);
  }
  geometryChanged = 1;
}

void MeshObject::flipWinding(uint32_t negateNormals) {
  for (int32_t f = 0; f < faceCount; ++f) std::swap(faces[f].v[1], faces[f].v[2]);
  // The swap changes only the indices; vp still holds the old corner order until this call.
  resolveFaceVertexPointers();
  if (negateNormals == 0) return;
  const auto flip = [](Vec3& n) {
    n.x *= -1.0f;
    n.y *= -1.0f;
    n.z *= -1.0f;
  };
  for (int32_t f = 0; f < faceCount; ++f) flip(faces[f].normal);
  for (int32_t i = 0; i < vertexCount; ++i) flip(vertices[i].normal);
}

void MeshObject::clearMarks() {
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i].flag = 0;
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    face.material = 0;
    face.mark = 0;
    face.group = 0;
    face.texture = 0;
    face.texture2 = 0;
    face.uvMap0 = 0;
    face.uvMap1 = 0;
  }
}

// Splits the quad along a-c into faces i and i + 1, both of which must already be allocated; a
// following quad starts at i + 2. Corner pointers and normals are left for the caller to compute.
void MeshObject::addQuad(int i, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  MeshFace& first = faces[i];
  first.setIndices(a, b, c);
  first.uv[0].set(0, 0);
  first.uv[1].set(1, 0);
  first.uv[2].set(1, 1);
  first.mark = 0;
  MeshFace& second = faces[i + 1];
  second.setIndices(a, c, d);
  second.uv[0].set(0, 0);
  second.uv[1].set(1, 1);
  second.uv[2].set(0, 1);
  second.mark = 0;
}

}  // namespace kro
