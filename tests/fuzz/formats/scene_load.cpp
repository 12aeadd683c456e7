// Scene files through the reader's stream entry, as the scene player loads
// them (its load flags), into one World with a Renderer without a device. A
// file is either refused, leaving an empty World, or loads within the tables
// with every face naming a vertex of its mesh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void checkMesh(const MeshObject* m) {
  if (m == nullptr) return;
  for (int32_t f = 0; f < m->faceCount; ++f) {
    for (const uint32_t v : m->faces[f].v) check(v < static_cast<uint32_t>(m->vertexCount));
  }
}

}  // namespace

}  // namespace kro

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxInput = 65536;
  if (size == 0 || size > kMaxInput) return 0;
  // One World and Renderer for the run, kept to the end as the engine keeps
  // its own: the World's pools are large, and its effect slots live for the run.
  static kro::Renderer* const renderer = new kro::Renderer();
  static kro::World* const w = [] {
    kro::World* const world = new kro::World();
    world->renderer = renderer;
    return world;
  }();
  FILE* const file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  const uint8_t result = loadSceneStream(*w, file, size, kro::kScenePlayerLoad);
  std::fclose(file);
  if (w->lastLoadFailed()) {
    kro::check(result == 0 && w->objectCount == 0 && w->branchCount == 0);
  } else {
    kro::check(w->objectCount >= 0 && w->objectCount <= kro::kMaxWorldObjects);
    for (int32_t i = 0; i < w->objectCount; ++i) {
      kro::checkMesh(w->objects[i].mesh);
      kro::checkMesh(w->objects[i].renderMesh);
      kro::checkMesh(w->objects[i].coarseMesh);
    }
  }
  w->freeAll();
  // The World keeps the last blob for the scene's whole run; this one ends here.
  std::free(w->blob);
  w->blob = nullptr;
  w->blobSize = 0;
  return 0;
}
