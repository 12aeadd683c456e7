// Checked normal maps and the first mesh of an object file.
#include "demo/scenes/checked_textures.h"

#include <cstdlib>

#include "demo/data_notice.h"
#include "formats/objects/object_file_size.h"
#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "render/render.h"
#include "render/textures/picture_files.h"

namespace kro {

namespace {
// Loads data files for the object scenes and turns a failure into a false or null answer, so that
// a scene can go on without the picture or mesh.
constexpr PictureNeed kGrey{1, 0, 0, 0};
}  // namespace

bool makeNormalMapTexture(int32_t id, const char* path, float strength) {
  Image picture{};
  if (!loadCheckedPicture(path, 0, kGrey, picture)) {
    // Frees the id so that no earlier texture stays visible under it after a failed load.
    renderer.freeTexture(id);
    return false;
  }
  renderer.createNormalMap(id, picture.pixels, picture.width, picture.height, strength);
  std::free(picture.pixels);
  return true;
}

MeshObject* loadFirstObjectMesh(ObjectSet& set, const char* path) {
  if (!set.load(path)) {
    fileNotice(path, kMaxObjectFileBytes, "cannot be read");
    return nullptr;
  }
  // Only the first node is looked at. The answer is the node's own mesh pointer, not a copy.
  MeshObject* mesh = set.nodes.head != nullptr ? set.nodes.head->payload.nodeMesh : nullptr;
  if (mesh == nullptr || mesh->faceCount == 0) {
    dataNotice(path, "holds no mesh");
    set.clear();
    return nullptr;
  }
  return mesh;
}

}  // namespace kro
