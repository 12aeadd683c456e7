// The sections of a KRO scene file up to the second object group, in the order
// the reader takes them (formats/scene_read/scene_sections.h has those after it), each a
// step of World::loadSceneStream over one SceneReader. Each answers false
// when the file must be refused (reader.failed is then set).
#pragma once

#include "formats/scene_read/scene_reader.h"

namespace kro {

// The 4,096-byte text, the counted blob, the script block and the layer-flag
// block, each when the header announces it.
bool readLeadingBlocks(SceneReader& reader);
bool readAnimationBlock(SceneReader& reader);
bool readSceneParameters(SceneReader& reader);
bool readLightBlock(SceneReader& reader);
bool readPlantBlock(SceneReader& reader);
bool readFirstObjectGroup(SceneReader& reader);
bool readLightmapSection(SceneReader& reader);
bool readSecondObjectGroup(SceneReader& reader);

}  // namespace kro
