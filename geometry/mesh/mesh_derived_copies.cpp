// Meshes derived face by face from another: the faces of one mark or texture,
// the reversed mesh, the mesh pushed onto its bounding sphere and the
// double-sided mesh.
#include <algorithm>
#include <cstring>

#include "geometry/geometry.h"
#include "geometry/mesh/mesh_copy_fields.h"

namespace kro {
namespace {

// Selection by a face predicate: the corners of the chosen faces are flagged
// and numbered in source order, then the flagged vertices and chosen faces are
// copied with their surface fields (and the skinning of the vertices on request).
template <typename Chosen>
MeshObject* extractFaces(MeshObject& source, Chosen chosen, bool withSkinning) {
  for (int32_t i = 0; i < source.vertexCount; ++i) source.vertices[i].flag = 0;
  int32_t faceCount = 0;
  for (int32_t f = 0; f < source.faceCount; ++f) {
    if (!chosen(source.faces[f])) continue;
    ++faceCount;
    for (const uint32_t v : source.faces[f].v) source.vertices[v].flag = 1;
  }
  int32_t vertexCount = 0;
  for (int32_t i = 0; i < source.vertexCount; ++i) {
    MeshVertex& v = source.vertices[i];
    v.newIndex = v.flag == 1 ? vertexCount++ : -1;
  }

  MeshObject* const result = new MeshObject;
  result->allocateArrays(vertexCount, faceCount);
  for (int32_t i = 0; i < source.vertexCount; ++i) {
    const MeshVertex& from = source.vertices[i];
    if (from.flag != 1) continue;
    result->vertices[from.newIndex] = withSkinning ? skinnedSurfaceVertex(from) : surfaceVertex(from);
  }
  int32_t next = 0;
  for (int32_t f = 0; f < source.faceCount; ++f) {
    const MeshFace& from = source.faces[f];
    if (!chosen(from)) continue;
    MeshFace& to = result->faces[next++];
    to = surfaceFace(from, static_cast<uint32_t>(source.vertices[from.v[0]].newIndex),
                     static_cast<uint32_t>(source.vertices[from.v[1]].newIndex),
                     static_cast<uint32_t>(source.vertices[from.v[2]].newIndex));
    to.uvMap0 = from.uvMap0;
    to.uvMap1 = from.uvMap1;
  }
  result->resolveFaceVertexPointers();
  return result;
}

}  // namespace

MeshObject* MeshObject::extractMarkedFaces(uint32_t mark) {
  MeshObject* const result = extractFaces(
      *this, [mark](const MeshFace& face) { return face.mark == mark; }, true);
  for (int32_t k = 0; k < morphKeyCount; ++k) {
    MorphKeyVertex* key = new MorphKeyVertex[result->vertexCount];
    for (int32_t i = 0; i < vertexCount; ++i) {
      if (vertices[i].flag == 1) key[vertices[i].newIndex] = morphKeys[k][i];
    }
    result->morphKeys[k] = key;
  }
  result->morphKeyCount = morphKeyCount;
  copyName(*result, *this);
  copyObjectText(*result, *this);
  result->copyCarriedProperties(*this);
  return result;
}

MeshObject* MeshObject::extractFacesByTexture(int32_t id) {
  // Wide arithmetic: -id - 1 of the most negative id does not fit 32 bits.
  const int64_t wanted = id >= 0 ? id : -static_cast<int64_t>(id) - 1;
  const bool keepEqual = id >= 0;
  return extractFaces(
      *this,
      [wanted, keepEqual](const MeshFace& face) {
        const int64_t texture = static_cast<int16_t>(face.texture);
        return (texture == wanted) == keepEqual;
      },
      false);
}

MeshObject* MeshObject::invertedCopy() const {
  MeshObject* const result = new MeshObject;
  copyName(*result, *this);
  result->allocateArrays(vertexCount, faceCount);
  std::copy(vertices, vertices + vertexCount, result->vertices);
  for (int32_t i = 0; i < vertexCount; ++i) result->vertices[i].normal.negate();
  std::copy(faces, faces + faceCount, result->faces);
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = result->faces[f];
    std::swap(face.v[1], face.v[2]);
    std::swap(face.uv[1], face.uv[2]);
    face.normal.negate();
  }
  result->resolveFaceVertexPointers();
  result->copyCarriedProperties(*this);
  return result;
}

MeshObject* MeshObject::invertedCopyInto(MeshObject& destination) const {
  MeshObject* const copy = invertedCopy();
  // The whole record, body included, moves over the destination. The fresh
  // copy's body owns no trees, so running its destructor afterwards frees
  // nothing the destination now holds.
  std::memcpy(static_cast<void*>(&destination), static_cast<const void*>(copy), sizeof(MeshObject));
  delete copy;
  return &destination;
}

void MeshObject::invertWithNormals() { flipWinding(1); }

MeshObject* MeshObject::normalisedCopy() const {
  const float radius = static_cast<float>(boundingRadius());
  MeshObject* const result = new MeshObject;
  copyName(*result, *this);
  result->allocateArrays(vertexCount, faceCount);
  std::copy(vertices, vertices + vertexCount, result->vertices);
  for (int32_t i = 0; i < vertexCount; ++i) {
    Vec3& p = result->vertices[i].position;
    const float length = static_cast<float>(p.length());
    // A vertex at the origin has no direction to move along: it stays put
    // rather than becoming a non-number.
    if (length > 0.0f) {
      const float factor = radius / length;
      p.set(p.x * factor, p.y * factor, p.z * factor);
    }
  }
  std::copy(faces, faces + faceCount, result->faces);
  result->resolveFaceVertexPointers();
  result->copyCarriedProperties(*this);
  return result;
}

MeshObject* MeshObject::doubleSidedCopy() const {
  MeshObject* const result = new MeshObject;
  copyName(*result, *this);
  result->allocateArrays(vertexCount * 2, faceCount * 2);
  std::copy(vertices, vertices + vertexCount, result->vertices);
  std::copy(vertices, vertices + vertexCount, result->vertices + vertexCount);
  const uint32_t n = static_cast<uint32_t>(vertexCount);
  for (int32_t f = 0; f < faceCount; ++f) {
    const MeshFace& from = faces[f];
    result->faces[2 * f] = from;
    MeshFace& back = result->faces[2 * f + 1];
    back = from;
    // The reversed face uses the second set of vertices; its uv stay in order.
    back.setIndices(from.v[0] + n, from.v[2] + n, from.v[1] + n);
  }
  result->resolveFaceVertexPointers();
  result->computeNormalsWithoutMorphKeys(kAllFaces);
  result->copyCarriedProperties(*this);
  return result;
}

}  // namespace kro
