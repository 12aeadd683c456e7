// loadScene: the reader's entry. It prepares the World, reads the
// header and runs the sections in file order; a file that cannot be opened or
// is refused by a section leaves the World emptied and lastLoadFailed set.
#include <cstdio>
#include <new>

#include "foundation/file_bytes.h"
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_header.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "formats/scene_read/scene_sections.h"
#include "geometry/tolerances.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {

namespace {

// Light modes that the options set and a file does not replace.
constexpr int32_t kLightModeKept = 1332;
constexpr int32_t kLightModeFirstKept = 2;

void setTolerances(World& w, bool fine) {
  w.tolerances = fine ? kFineTolerances : Tolerances{};
  w.precisionMode = fine ? 1 : 0;
}

// Entry steps before the first section; the header is in place.
void prepareWorld(World& w, uint32_t flags) {
  const SceneFileHeader& h = w.header;
  if (w.appendLoad == 0) {
    w.sceneByte = h.restoreStartPositions;
    if (h.texturesPresent < 1) {
      w.freeBeforeLoad(0);
    } else if (w.skipTextures == 0) {
      w.freeBeforeLoad(1);
    }
    w.subdivideLayers = h.subdivideLayers;
  }
  if ((flags & kLoadSubdivideLayers) != 0) w.subdivideLayers = 1;
  w.sceneText[0] = 0;
  w.scriptText[0] = 0;
  setTolerances(w, h.precisionMode != 0);
  if (w.lightMode != kLightModeKept && w.lightMode < kLightModeFirstKept) w.lightMode = h.lightMode;
}

// The next load starts from an empty World; renderer, options and effect
// slots stay, as after the end of a scene.
uint8_t refuseLoad(World& w) {
  w.freeAll();
  // Nothing of the refused scene is left to play.
  if (w.animBlock != nullptr) {
    releaseAnimationTracks(*w.animBlock);
    w.animBlock->enabled = 0;
  }
  w.animBlockLoaded = 0;
  w.header = SceneFileHeader{};
  w.sceneText[0] = 0;
  w.scriptText[0] = 0;
  w.sceneLoadFailed = true;
  return 0;
}

bool readSections(World& w, SceneInput& in) {
  const SceneFileHeader& h = w.header;
  if (!readLeadingBlocks(w, in) || !readAnimationBlock(w, in)) return false;
  if (h.sceneParamsPresent == 1 && !readSceneParameters(w, in)) return false;
  if (h.lightBlockPresent == 1 && !readLightBlock(w, in)) return false;
  if (w.renderer != nullptr) w.renderer->setAmbient(w.ambientColour.x, w.ambientColour.y, w.ambientColour.z);
  reportLoadProgress(w, kProgressObjects, 0.0f);
  if (!readPlantBlock(w, in)) return false;
  if (h.firstGroup != 0 && !readFirstObjectGroup(w, in)) return false;
  in.result = 1;
  // Skeletons, bone sets and skin weights name objects past those the World
  // held before an appending load; a fresh load starts at 0 (the first group
  // has already set the count to this file's objects).
  in.objectsBefore = w.appendLoad != 0 ? w.objectCount : 0;
  in.addedBefore = w.addedCount;
  if (!readLightmapSection(w, in) || !readSecondObjectGroup(w, in)) return false;
  if (!readAddedObjects(w, in) || !readObjectDataSections(w, in) || !readMaterialSections(w, in)) {
    return in.refuse();
  }
  // A first group without a second one counts world objects the file never
  // gives; every later stage reads each counted object.
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (w.objects[i].mesh == nullptr) return in.refuse();
  }
  return readSceneBlob(w, in);
}

}  // namespace

uint8_t loadSceneStream(World& w, FILE* file, uint64_t size, uint32_t flags) {
  w.sceneLoadFailed = false;
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) {
    w.addedObjects[n].visible = 1;
    w.objects[n].visible = 1;
    w.addedObjects[n].animated = 1;
  }
  SceneInput in;
  in.open(file, size);
  in.flags = flags;
  in.appendLoad = w.appendLoad != 0;
  in.skipTextures = w.skipTextures != 0;
  // The sections and the post-load stages make their records with new
  // (meshes, plants, containers, lists), and a hostile or huge file must not
  // end the program: an allocation that fails anywhere in them refuses the
  // file as a damaged one is refused.
  try {
    bool ok = size >= static_cast<uint64_t>(kSceneHeaderBytes) && readSceneHeader(&w.header, file);
    if (ok) {
      in.left -= kSceneHeaderBytes;
      prepareWorld(w, flags);
      ok = readSections(w, in);
    }
    if (ok) return runScenePostLoad(w, flags, in.result);
  } catch (const std::bad_alloc&) {
  }
  in.stream.release();
  return refuseLoad(w);
}

uint8_t loadScene(World& w, const char* path, uint32_t flags) {
  w.leftOutNotices.startScene(path);
  FILE* const file = openRegularFile(path, nullptr);
  long size = -1;
  if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0) {
    size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) size = -1;
  }
  if (size < 0) {
    if (file != nullptr) std::fclose(file);
    return refuseLoad(w);
  }
  const uint8_t result = loadSceneStream(w, file, static_cast<uint64_t>(size), flags);
  std::fclose(file);
  return result;
}

bool loadSceneFile(World& w, const char* path) { return loadScene(w, path, 0) != 0; }

}  // namespace kro
