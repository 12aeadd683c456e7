// The named scenes of the maker: one source file per scene, each giving its
// description, all listed in one table.
#pragma once

#include <cstdint>

#include "tools/scene_maker/maker/scene_description.h"

namespace kro {

struct NamedScene {
  const char* name;
  const char* summary;
  SceneDescription (*describe)();
};

// The table, in listing order, and its length.
const NamedScene* namedScenes(int32_t& count);
// Null when no scene has that name.
const NamedScene* findNamedScene(const char* name);

SceneDescription describeMinimalScene();
SceneDescription describeRoomsScene();
SceneDescription describePhysicScene();
SceneDescription describeBolScene();
SceneDescription describeTigesScene();
SceneDescription describeStarsScene();
SceneDescription describeBouquetScene();
SceneDescription describeMosaicLowScene();
SceneDescription describeSkinnedScene();
SceneDescription describeMaterialsScene();
SceneDescription describeLayersScene();

}  // namespace kro
