/*
 * Builds, sizes, deep-copies and releases mesh records that hold their arrays through raw
 * pointers. A record starts empty, gets storage and counts together, and is then filled. Faces
 * reach their corners by index and by cached pointer, so the pointers must be resolved again once
 * the vertex array is replaced or faces are copied in.
 */
#include "geometry/mesh/mesh_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "geometry/mesh/mesh_copy_fields.h"

namespace kro {

MeshObject::MeshObject() {
  worldMatrix.setIdentity();
  rotationMatrix.setIdentity();
  boundRadius = -1.0f;
  castsShadow = 1;
  spareFloat = -666.0f;
  geometryChanged = 1;
}

MeshObject::~MeshObject() = default;

void MeshObject::allocateArrays(int32_t newVertexCount, int32_t newFaceCount) {
  vertices = new MeshVertex[newVertexCount];
  faces = new MeshFace[newFaceCount];
  vertexCount = newVertexCount;
  faceCount = newFaceCount;
}

// Derives vp from the indices in v, which must all be below vertexCount, as nothing is checked
// here: corners 4, 7, 9 give &vertices[4], &vertices[7], &vertices[9].
void MeshObject::resolveFaceVertexPointers() {
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    for (int k = 0; k < 3; ++k) face.vp[k] = &vertices[face.v[k]];
  }
}

// Changes texture alone; texture2 and material stay as they are.
void MeshObject::setFaceTexture(uint16_t id) {
  for (int32_t f = 0; f < faceCount; ++f) faces[f].texture = id;
}

MeshObject* MeshObject::clone() const {
  MeshObject* const copy = new MeshObject;
  copyName(*copy, *this);
  copy->allocateArrays(vertexCount, faceCount);
  std::copy(vertices, vertices + vertexCount, copy->vertices);
  std::copy(faces, faces + faceCount, copy->faces);
  if (morphKeyCount > 0) {
    copy->morphKeyCount = morphKeyCount;
    for (int32_t k = 0; k < morphKeyCount; ++k) {
      copy->morphKeys[k] = new MorphKeyVertex[vertexCount];
      std::copy(morphKeys[k], morphKeys[k] + vertexCount, copy->morphKeys[k]);
    }
  }
  copyObjectText(*copy, *this);
  // The copied corner pointers still point into this record's vertices.
  copy->resolveFaceVertexPointers();

  copy->copyCarriedProperties(*this);
  return copy;
}

// Leaves name, matrices and bounds alone, so callers copy the name themselves.
void MeshObject::copyCarriedProperties(const MeshObject& source) {
  POS = source.POS;
  ROT = source.ROT;
  mirrorPlane = source.mirrorPlane;
  std::memcpy(surfaceParams, source.surfaceParams, sizeof(surfaceParams));
  mirror = source.mirror;
  std::memcpy(lightSlots, source.lightSlots, sizeof(lightSlots));
  objectType = source.objectType;
  effectFlag = source.effectFlag;
  worldIndex = source.worldIndex;
  copyFlag = source.copyFlag;
}

// Recurses through both children before this record's own arrays go.
void MeshObject::freeMeshData() {
  for (MeshObject** child : {&childA, &childB}) {
    if (*child == nullptr) continue;
    (*child)->freeMeshData();
    delete *child;
    *child = nullptr;
  }
  delete[] vertices;
  delete[] faces;
  vertexCount = 0;
  faceCount = 0;
  // morphKeyCount bounds this loop, so it is zeroed only afterwards.
  for (int32_t k = 0; k < morphKeyCount; ++k) {
    delete[] morphKeys[k];
    morphKeys[k] = nullptr;
  }
  morphKeyCount = 0;
  if (collision != nullptr) {
    delete[] collision->edges;
    delete[] collision->spareEdges;
    delete collision;
    collision = nullptr;
  }
  // Pairs with the calloc in copyObjectText; delete[] would not match it.
  std::free(objectText);
  objectText = nullptr;
  vertices = nullptr;
  faces = nullptr;
}

}  // namespace kro
