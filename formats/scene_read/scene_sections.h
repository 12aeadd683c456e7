// The scene reader's sections after the second object group: added objects
// and their byte block; lights, skeletons, bone sets, world-object morph keys
// and skin weights; material textures, bump maps and the extra block. The
// reader entry calls them in this order on the open file, after the World's
// header was read. Each answers false when the file is refused: a count or
// size past its table or past the bytes left, an index naming nothing, a
// record that does not decode. What was made up to then is owned by the World,
// so the entry's emptying releases it.
#pragma once

#include "formats/scene_read/scene_section_source.h"

namespace kro {

class World;

// Tables the sections fill, and the light kept free for the World's temporary light.
constexpr int32_t kMaxSceneLights = 1023;
constexpr int32_t kMaxBoneSetChildren = 16;

// Added objects (header dword 264 = 1) in the form of header byte 332 and
// dword 320, then the per-object byte block of header byte 328.
bool readAddedObjects(World& w, SceneInput& in);

// Lights, skeletons, bone sets, world-object morph keys and skin weights,
// each when the header says it is present, after the "lights..." report.
bool readObjectDataSections(World& w, SceneInput& in);

// The sections of readObjectDataSections, each reading when present.
bool readSceneLights(World& w, SceneInput& in);
bool readSkeletons(World& w, SceneInput& in);
bool readBoneSets(World& w, SceneInput& in);
bool readWorldMorphKeys(World& w, SceneInput& in);
bool readSkinWeights(World& w, SceneInput& in);

// The "textures..." report, texture state 7 := 15; then, unless skipTextures,
// the material textures, the "bump maps..." report, the bump maps and the
// extra block. The caller closes the file.
bool readMaterialSections(World& w, SceneInput& in);

// The sections of readMaterialSections, each reading when present.
bool readMaterialTextures(World& w, SceneInput& in);
bool readBumpMaps(World& w, SceneInput& in);
bool readExtraBlock(World& w, SceneInput& in);

}  // namespace kro
