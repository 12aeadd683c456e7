// The accumulator's record, its plain appends and the mesh it builds.
#include "geometry/modelling/mesh_accumulator.h"

#include <cstring>

#include "geometry/mesh/mesh_copy_fields.h"
#include "geometry/mesh/mesh_object.h"

namespace kro {
namespace {

// The face fields both plain appends take over, on a cleared record.
MeshFace plainFace(const MeshFace& from, uint32_t base) {
  MeshFace to{};
  // Indices become relative to the gathered vertices: with 8 already gathered, a face 0, 1, 2 is
  // stored as 8, 9, 10. The normal stays zero here, so each caller must set the local or world one
  // afterwards.
  to.setIndices(from.v[0] + base, from.v[1] + base, from.v[2] + base);
  to.mark = from.mark;
  to.texture = from.texture;
  std::memcpy(to.extra, from.extra, sizeof(to.extra));
  to.drawScale = from.drawScale;
  std::memcpy(to.uv, from.uv, sizeof(to.uv));
  return to;
}

// The plain fields with the second texture, lightmap blocks, material and group.
MeshFace fullFace(const MeshFace& from, uint32_t base) {
  MeshFace to = plainFace(from, base);
  to.texture2 = from.texture2;
  to.uvMap0 = from.uvMap0;
  to.uvMap1 = from.uvMap1;
  to.material = from.material;
  to.group = from.group;
  return to;
}

}  // namespace

// Former arrays are not deleted here, so their owner must still hold them. Emptying also renumbers
// the gathering, which keeps the grid and edge index from answering for the old arrays.
void MeshAccumulator::attach(MeshVertex* vertexArray, MeshFace* faceArray, int32_t vertexRoom, int32_t faceRoom) {
  vertices = vertexArray;
  faces = faceArray;
  vertexCapacity = vertexArray != nullptr && vertexRoom > 0 ? vertexRoom : 0;
  faceCapacity = faceArray != nullptr && faceRoom > 0 ? faceRoom : 0;
  beginGathering();
}

void MeshAccumulator::reset() { beginGathering(); }

// Only for arrays that came from new[]. Nulling the pointers makes a second call harmless.
void MeshAccumulator::releaseArrays() {
  delete[] vertices;
  delete[] faces;
  vertices = nullptr;
  faces = nullptr;
  vertexCapacity = 0;
  faceCapacity = 0;
  beginGathering();
}

void MeshAccumulator::beginGathering() {
  vertexCount = 0;
  faceCount = 0;
  // The vertex grid and the edge index see the new number and rebuild.
  ++generation;
}

// The sums are taken in 64 bits, so large counts cannot wrap round and pass. An exact fit is
// accepted: with 90 of 100 vertices used, 10 more pass and 11 do not.
bool MeshAccumulator::hasRoom(int64_t newVertices, int64_t newFaces) const {
  return newVertices >= 0 && newFaces >= 0 && vertexCount + newVertices <= vertexCapacity &&
         faceCount + newFaces <= faceCapacity;
}

bool MeshAccumulator::appendMesh(const MeshObject& mesh) {
  if (!hasRoom(mesh.vertexCount, mesh.faceCount)) return false;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) vertices[vertexCount + i] = skinnedSurfaceVertex(mesh.vertices[i]);
  // Taken before vertexCount moves, since it must be the index of this mesh's first vertex.
  const uint32_t base = static_cast<uint32_t>(vertexCount);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    MeshFace& to = faces[faceCount + f];
    to = plainFace(mesh.faces[f], base);
    to.normal = mesh.faces[f].normal;
  }
  vertexCount += mesh.vertexCount;
  faceCount += mesh.faceCount;
  // The generation stays the same, so the vertex grid keeps its cells and its next update adds
  // just the new vertices.
  if (mesh.faceCount > 0) edgeIndex.drop();
  return true;
}

bool MeshAccumulator::appendWorldMesh(const MeshObject& mesh) {
  if (!hasRoom(mesh.vertexCount, mesh.faceCount)) return false;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const MeshVertex& from = mesh.vertices[i];
    MeshVertex& to = vertices[vertexCount + i];
    // The whole record is assigned first; the world position and normal must follow, or this copy
    // would overwrite them.
    to = skinnedSurfaceVertex(from);
    to.position = from.worldPosition;
    to.normal = from.worldNormal;
  }
  const uint32_t base = static_cast<uint32_t>(vertexCount);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& from = mesh.faces[f];
    MeshFace& to = faces[faceCount + f];
    to = fullFace(from, base);
    to.normal = from.worldNormal;
  }
  vertexCount += mesh.vertexCount;
  faceCount += mesh.faceCount;
  if (mesh.faceCount > 0) edgeIndex.drop();
  return true;
}

// The pointers hold for the current array only, and faces appended later need another call.
void MeshAccumulator::resolveFaceVertexPointers() {
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    for (int k = 0; k < 3; ++k) face.vp[k] = vertices + face.v[k];
  }
}

MeshObject* MeshAccumulator::buildMesh() const {
  MeshObject* const mesh = new MeshObject;
  mesh->allocateArrays(vertexCount, faceCount);
  for (int32_t i = 0; i < vertexCount; ++i) mesh->vertices[i] = skinnedSurfaceVertex(vertices[i]);
  for (int32_t f = 0; f < faceCount; ++f) {
    const MeshFace& from = faces[f];
    MeshFace& to = mesh->faces[f];
    // Base 0 because gathered indices already count from the start of the copied vertex array.
    // Neighbour words are not taken over.
    to = fullFace(from, 0);
    to.normal = from.normal;
  }
  mesh->resolveFaceVertexPointers();
  return mesh;
}

}  // namespace kro
