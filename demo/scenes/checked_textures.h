// The normal maps the object scenes make from data/ pictures, the load
// checked as for their colour pictures (scene_picture_textures.h): a picture
// that is missing or not grey gives one notice and leaves its texture id free,
// and the scene runs without it. Also the first mesh of a 3D object file.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;
class ObjectSet;

// The normal map of a grey picture (one byte per pixel) at the strength.
bool makeNormalMapTexture(int32_t id, const char* path, float strength);

// Loads the 3D object file into set and answers the mesh of its first node
// when that mesh has faces. Null after one notice otherwise; the set is then
// empty.
MeshObject* loadFirstObjectMesh(ObjectSet& set, const char* path);

}  // namespace kro
