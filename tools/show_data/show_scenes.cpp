// The show's KRO scenes, each a named scene of the scene maker, and its 3D
// object files, each written by the object writer. A scene or object joins
// its table when the show's scene that reads it is built.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "tools/scene_maker/object_file_writer.h"
#include "tools/show_data/show_data.h"

namespace kro {

namespace {

struct ShowSceneFile {
  const char* file;   // under the data folder
  const char* scene;  // the maker's named scene
  SceneChoices choices;
};

struct ShowObjectFile {
  const char* file;
  ObjectFileWriter (*make)();
};

const std::vector<ShowSceneFile>& showSceneFiles() {
  static const std::vector<ShowSceneFile> files = {
      {"physic.kro", "physic", SceneChoices{}},
      {"bol.kro", "bol", SceneChoices{}},
      {"tiges.kro", "tiges", SceneChoices{0, false, true}},
      {"stars.kro", "stars", SceneChoices{0, false, true}},
      {"bouquet.kro", "bouquet", SceneChoices{}},
      {"mosaic_low.kro", "mosaic_low", SceneChoices{}},
  };
  return files;
}

const std::vector<ShowObjectFile>& showObjectFiles() {
  static const std::vector<ShowObjectFile> files = {
      {"tore.3d", showToreObject},
      {"fishes.3d", fishesObjectFile},
      {"plume.3d", showPlumeObject},
      {"synapse.3d", showSynapseObject},
  };
  return files;
}

}  // namespace

bool writeShowScenes(const std::string& folder) {
  for (const ShowSceneFile& entry : showSceneFiles()) {
    const NamedScene* scene = findNamedScene(entry.scene);
    if (scene == nullptr) return false;
    const std::string path = folder + "/" + entry.file;
    if (!writeSceneFile(scene->describe(), entry.choices, path.c_str())) return false;
  }
  return true;
}

bool writeShowObjects(const std::string& folder) {
  for (const ShowObjectFile& entry : showObjectFiles()) {
    const std::string path = folder + "/" + entry.file;
    // The whole stream in the first packed block.
    if (!entry.make().save(path.c_str(), UINT32_MAX)) return false;
  }
  return true;
}

}  // namespace kro
