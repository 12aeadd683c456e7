// Field copies shared by the operations that build one mesh from another
// (welds, extractions, subdivision): the parts of a record each of them takes over.
#pragma once

#include <cstdlib>
#include <cstring>

#include "geometry/mesh/mesh_object.h"

namespace kro {

// The carried properties of a mesh built anew from another (a re-triangulation,
// a boolean): the copy flag stays the new mesh's own.
inline void copyRebuiltProperties(MeshObject& to, const MeshObject& from) {
  to.copyCarriedProperties(from);
  to.copyFlag = 0;
}

inline void copyName(MeshObject& to, const MeshObject& from) { std::memcpy(to.name, from.name, sizeof(to.name)); }

// The target gets its own C-runtime copy of the source's object text, if any.
inline void copyObjectText(MeshObject& to, const MeshObject& from) {
  if (from.objectText == nullptr) return;
  const size_t length = std::strlen(from.objectText);
  to.objectText = static_cast<char*>(std::calloc(length + 1, 1));
  std::memcpy(to.objectText, from.objectText, length + 1);
}

// Position, normal, both coordinate sets and colour on a cleared record.
inline MeshVertex surfaceVertex(const MeshVertex& from) {
  MeshVertex to{};
  to.position = from.position;
  to.normal = from.normal;
  to.uv0 = from.uv0;
  to.uv1 = from.uv1;
  std::memcpy(to.colour, from.colour, sizeof(to.colour));
  return to;
}

// The surface fields with the bone indices and weights of skinned meshes.
inline MeshVertex skinnedSurfaceVertex(const MeshVertex& from) {
  MeshVertex to = surfaceVertex(from);
  std::memcpy(to.bones, from.bones, sizeof(to.bones));
  std::memcpy(to.weights, from.weights, sizeof(to.weights));
  return to;
}

// Normal, mark, textures, material, extra floats and corner coordinates on a
// cleared record with the given corners.
inline MeshFace surfaceFace(const MeshFace& from, uint32_t a, uint32_t b, uint32_t c) {
  MeshFace to{};
  to.setIndices(a, b, c);
  to.normal = from.normal;
  to.mark = from.mark;
  to.texture = from.texture;
  to.texture2 = from.texture2;
  to.material = from.material;
  std::memcpy(to.extra, from.extra, sizeof(to.extra));
  std::memcpy(to.uv, from.uv, sizeof(to.uv));
  return to;
}

}  // namespace kro
