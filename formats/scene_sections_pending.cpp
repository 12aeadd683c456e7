// Sections of the scene file that this reader does not take yet: added
// objects, lights with skeletons and skin data, textures with bump maps. Each
// reads nothing and refuses nothing, so a file's earlier sections load.
#include "formats/scene_reader_sections.h"

namespace kro {

bool readAddedObjects(SceneReader& /*reader*/) { return true; }
bool readLightsAndSkeletons(SceneReader& /*reader*/) { return true; }
bool readTexturesAndBumpMaps(SceneReader& /*reader*/) { return true; }

}  // namespace kro
