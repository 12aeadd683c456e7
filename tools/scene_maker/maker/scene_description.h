// A scene for the stand-in scene maker, described in code: the objects with
// their morph keys, tags and skinning, lights, plants, materials with bump
// maps, camera path and texts that the maker puts into a World before saving
// it, and the header choices of the save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/vec.h"

namespace kro {

class MeshObject;

// Morph keys of an object: key k moves every odd vertex by k x shift; the
// object rests on key 0, its own shape.
struct MorphDescription {
  int32_t keys = 0;
  Vec3 shift{};
};

// A box-shaped object of the given size around its origin (or the mesh its
// shape function makes); POS places it.
struct ObjectDescription {
  std::string name;
  Vec3 size{};
  Vec3 POS{};
  Vec3 ROT{};  // Euler degrees
  uint32_t objectType = 0;
  // Material ids given to the faces in turn.
  std::vector<uint16_t> textures{0};
  // Fills the empty record with a mesh of its own in place of the box; size
  // is then not read.
  void (*shape)(MeshObject& m) = nullptr;
  MorphDescription morph{};
  // A layer mesh: the render layer a lit file holds, the object's own shape
  // whose faces take the scene's lightmap blocks 1, 2, ... in turn. A file
  // with layers carries them and the lightmaps, and its load lights nothing.
  bool layer = false;
};

// A tag record of an added object: three points in one of its four slots.
struct TagDescription {
  int32_t slot = 0;
  Vec3 points[3]{};
};

// An added object, its object text (INIT lines and the rest), its track and
// its tags.
struct AddedObjectDescription {
  ObjectDescription object;
  std::string text;
  // One position per camera key; empty: the object keeps its place.
  std::vector<Vec3> positionKeys{};
  std::vector<TagDescription> tags{};
};

// A plant as the file records it: its growth values (the last level, the
// shape values and the scale), the level of its first cards, the two value
// sets it takes after growing, its place and whether it casts no shadow.
struct PlantDescription {
  Vec3 position{};
  uint32_t shadowExcluded = 0;
  int32_t lastLevel = 1;
  // shapeValue, childScale, radiusRatio, branchDensity, cardSize,
  // segmentBase, maxAngle, lowestBranch, scale
  float growth[9] = {0.0f, 0.5f, 0.05f, 0.2f, 0.0f, 6.0f, 30.0f, 0.3f, 1.0f};
  int32_t firstCardLevel = 1;
  uint32_t values[10]{};
};

struct LightDescription {
  Vec3 position{};
  Vec3 colour{};
  float attenuation = 0.0f;
  float range = 0.0f;
};

// A material picture made from a seed, kept as PNG bytes, and its bump map:
// a seeded height field of bumpWidth x bumpHeight, or with sizes of 0 the
// flat map the save gives every material without one.
//
// A material kept only as pixels has no PNG bytes to write, so the whole
// file's pictures go as JPEG 2000; a named one is written as its source file
// (the PNG bytes) under that name. A named JPEG 2000 one is written as that
// code stream under its name, and the file's other pictures keep their form.
struct MaterialDescription {
  uint32_t kind = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t seed = 0;
  int32_t bumpWidth = 0;
  int32_t bumpHeight = 0;
  uint32_t bumpSeed = 0;
  bool pixelsOnly = false;
  std::string sourceName{};
  bool jpeg2000 = false;  // with a sourceName
};

// One bone: its parent's place in the list (-1 for a root), its joint and
// its pose. Its id is its place in the list.
struct BoneDescription {
  int32_t parent = -1;
  Vec3 pivot{};
  Vec3 euler{};
};

struct VertexWeights {
  uint8_t bones[4];
  float weights[4];
};

// The skinning of one world object: a skeleton (bones[0] its root, every
// other bone after its parent) placed by position and rotation, or a loose
// bone set; and the weights its vertices take in turn (vertex v takes
// weights[v % weights.size()]).
struct SkinDescription {
  int32_t object = 0;
  bool skeleton = true;
  std::vector<BoneDescription> bones;
  Vec3 placePosition{};
  Vec3 placeRotation{};  // Euler degrees
  std::vector<VertexWeights> weights{};
};

// The lightmap atlas of a scene whose objects have layer meshes: the texels
// on a side of the whole-lightmap block 0 (4 x 4 cells, 4 to 128), and the
// blocks after it by their side in cells (1, 2 or 4). Every block's texels
// come from the seed.
struct LightmapDescription {
  int32_t size = 16;
  std::vector<int32_t> blockCells{};
  uint32_t seed = 0;
};

struct CameraKey {
  Vec3 position{};
  Vec3 target{};
  float distance = 0.0f;
};

struct SceneDescription {
  std::vector<ObjectDescription> objects;
  std::vector<AddedObjectDescription> added;
  std::vector<LightDescription> lights;
  std::vector<PlantDescription> plants;
  std::vector<MaterialDescription> materials;
  std::vector<SkinDescription> skins;
  // Read only when an object has a layer mesh.
  LightmapDescription lightmaps{};
  // An empty path writes no animation block.
  std::vector<CameraKey> cameraPath;
  int32_t cameraSpeed = 25;
  std::string sceneText;
  std::string scriptText;
};

// How the file is written: the save flags, whether the pictures go as
// JPEG 2000 instead of the kept PNG bytes, and whether the file is lit (the
// load computes its lightmaps and writes them with the layers).
struct SceneChoices {
  uint32_t flags = 0;
  bool j2k = false;
  bool lit = false;
};

}  // namespace kro
