// The textures the object scenes make from data/ pictures, each load checked:
// a picture that is missing or does not fit gives one notice and leaves its
// texture id free, so no picture of an earlier scene shows through, and the
// scene runs without it. Also the first mesh of a 3D object file.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;
class ObjectSet;

// A colour picture (four bytes per pixel) read with alphaMode, uploaded at
// its own size with the creation flags. False when it could not be used.
bool makeColourTexture(int32_t id, const char* path, int alphaMode, int32_t flags);
// The normal map of a grey picture (one byte per pixel) at the strength.
bool makeNormalMapTexture(int32_t id, const char* path, float strength);

// Loads the 3D object file into set and answers the mesh of its first node
// when that mesh has faces. Null after one notice otherwise; the set is then
// empty.
MeshObject* loadFirstObjectMesh(ObjectSet& set, const char* path);

}  // namespace kro
