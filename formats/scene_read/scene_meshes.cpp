// Shared pieces of the scene reader's object groups.
#include "formats/scene_read/scene_meshes.h"

#include <cstring>

#include "foundation/fresh_memory.h"
#include "geometry/mesh/mesh_object.h"

namespace kro {

namespace {

constexpr int32_t kDefaultLightmapBlocks = 5;

}  // namespace

void allocateZeroedArrays(MeshObject& mesh, int32_t vertexCount, int32_t faceCount) {
  mesh.allocateArrays(vertexCount, faceCount);
  // A count of 0 skips the fill, and a negative one would become a huge size in this product.
  if (vertexCount > 0) std::memset(static_cast<void*>(mesh.vertices), 0, sizeof(MeshVertex) * vertexCount);
  if (faceCount > 0) std::memset(static_cast<void*>(mesh.faces), 0, sizeof(MeshFace) * faceCount);
}

void allocateReadArrays(MeshObject& mesh, int32_t vertexCount, int32_t faceCount) {
  mesh.allocateArrays(vertexCount, faceCount);
  prefaultForWriting(mesh.vertices, sizeof(MeshVertex) * static_cast<size_t>(vertexCount));
  prefaultForWriting(mesh.faces, sizeof(MeshFace) * static_cast<size_t>(faceCount));
}

bool faceIndicesValid(const MeshObject& mesh) {
  // A mesh without faces passes, while one without vertices fails at its first face, since no
  // unsigned index is below 0.
  const uint32_t vertices = static_cast<uint32_t>(mesh.vertexCount);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    if (face.v[0] >= vertices || face.v[1] >= vertices || face.v[2] >= vertices) return false;
  }
  return true;
}

// Taking the pointer by reference clears the caller's own copy, so a second call returns at the
// null test.
void releaseSceneMesh(MeshObject*& mesh) {
  if (mesh == nullptr) return;
  mesh->freeMeshData();
  delete mesh;
  mesh = nullptr;
}

// Block 1 becomes 6 and 0 stays 0. Apply it once per reference, since a second pass would shift 6
// to 11.
int32_t rebaseLightmapReference(int32_t block) { return block != 0 ? block + kDefaultLightmapBlocks : 0; }

}  // namespace kro
