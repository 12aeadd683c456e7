// Material look-ups over a mesh's faces, by the kind the scene file gives
// each material.
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

// Faces name materials by texture id; an id past the table is no material.
const MaterialImage* usedMaterial(const MaterialImage* table, uint16_t texture) {
  if (texture >= kMaxMaterials || table[texture].used != 1) return nullptr;
  return &table[texture];
}

}  // namespace

int32_t World::findMaterialOfKind(const MeshObject& m) const {
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    const MaterialImage* const material = usedMaterial(materialTextures, face.texture);
    if (material != nullptr && material->kind == kMaterialMirror && face.material == 0) return face.texture;
  }
  return -1;
}

int32_t World::findFaceMaterialOfKind(const MeshObject& m) const {
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    const MaterialImage* const material = usedMaterial(materialTextures, face.texture);
    if (material != nullptr && material->kind == kMaterialTinted) return face.texture;
  }
  return -1;
}

}  // namespace kro
