// The sections of a KRO scene file up to the second object group, in the order
// the reader takes them (formats/scene_read/scene_sections.h has those after it), each a
// step of loadSceneStream over its one SceneInput. Each answers false
// when the file must be refused (input.failed is then set).
#pragma once

#include "formats/scene_read/scene_input.h"

namespace kro {

class World;

// The 4,096-byte text, the counted blob, the script block and the layer-flag
// block, each when the header announces it.
bool readLeadingBlocks(World& w, SceneInput& in);
// The counted blob that readLeadingBlocks passed over, read once every other
// section has read.
bool readSceneBlob(World& w, SceneInput& in);
bool readAnimationBlock(World& w, SceneInput& in);
bool readSceneParameters(World& w, SceneInput& in);
bool readLightBlock(World& w, SceneInput& in);
bool readPlantBlock(World& w, SceneInput& in);
bool readFirstObjectGroup(World& w, SceneInput& in);
bool readLightmapSection(World& w, SceneInput& in);
bool readSecondObjectGroup(World& w, SceneInput& in);

}  // namespace kro
