// Emptying the World between scenes: what each free function releases, under
// the release switches, and what it only forgets.
#include <cstdlib>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

// Texture ids that go with material n.
constexpr int32_t kMaterialSecondTexture = 512;
// Each id is the material number plus an offset. Material 5 owns texture ids 5, 517 and, with sun
// textures on, 645, while its bump map owns 133, 261 and 389. The offsets are 128 apart, so the id
// ranges stay separate only while material numbers remain below 128.
constexpr int32_t kMaterialSunTexture = 640;
constexpr int32_t kBumpNormalTexture = 128;
constexpr int32_t kBumpHeightTexture = 256;
constexpr int32_t kBumpHorizonTexture = 384;

}  // namespace

// Frees nothing: it drops the object count and empties the link list of every slot, used or not.
// Meshes have to be released beforehand.
void World::forgetObjects() {
  objectCount = 0;
  for (WorldObject& object : objects) object.links.count = 0;
}

// Walks every slot up to kMaxWorldObjects instead of the current counts, with one index shared by
// objects, added objects and branches. Each group is released only if its switch is exactly 1.
void World::releaseObjectResources() {
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) {
    if (freeAdded == 1) addedObjects[n].release();
    if (freeObjects == 1) {
      objects[n].release();
      // The physics copy sits in the added object's slot but follows freeObjects, not freeAdded.
      releaseMesh(addedObjects[n].physicsCopy);
    }
    if (freeExtra == 1) branches[n].releaseShadowMap();
  }
  // The shadow sets are cleared whatever the switches say.
  sceneShadowBsp.clear();
  for (LightShadowSets& sets : lightShadows) sets.clear();
  if (freeObjects == 1) forgetObjects();
  if (freeAdded == 1) addedCount = 0;
  focusIndex = -1;
  carriedCameraValue = -1;
}

// The count is zeroed last because it bounds the loop that releases the records.
void World::releasePlants() {
  for (int32_t k = 0; k < branchCount; ++k) branches[k].releaseRecords();
  branchCount = 0;
}

void World::freeTextureId(int32_t id) {
  if (renderer != nullptr) renderer->freeTexture(id);
}

// Handles only slots whose used is 1, so clearing that mark earlier would skip their buffers and
// texture ids.
void World::releaseMaterials() {
  const bool keepPixels = lightmapCacheOn != 0;
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    MaterialImage& texture = materialTextures[n];
    if (texture.used == 1) {
      releaseBuffer(texture.storedData);
      releaseBuffer(texture.sourceData);
      std::free(texture.sourceName);
      texture.sourceName = nullptr;
      releaseBuffer(texture.storedData2);
      releaseBuffer(texture.extraBuffer);
      // With the lightmap cache on, the pixels outlive the slot, even though it is marked unused
      // just below.
      if (!keepPixels) releaseBuffer(texture.pixels);
      texture.used = 0;
      texture.flag = 0;
      freeTextureId(n);
      freeTextureId(n + kMaterialSecondTexture);
      if (bumpSunTextures != 0) freeTextureId(n + kMaterialSunTexture);
    }
    MaterialImage& bump = materialBumpMaps[n];
    if (bump.used == 1) {
      if (!keepPixels) releaseBuffer(bump.pixels);
      bump.used = 0;
      freeTextureId(n + kBumpNormalTexture);
      freeTextureId(n + kBumpHeightTexture);
      freeTextureId(n + kBumpHorizonTexture);
    }
  }
}

void World::setLightCountZero() {
  if (renderer != nullptr) renderer->lightCount = 0;
  lightCount = 0;
}

// Lights, plants, objects and materials each go only if their switch allows it.
void World::freeScene() {
  lightmapSize = kDefaultLightmapSize;
  createLightmapTextures();
  lightingEnabled = 0;
  carriedSceneValues[0] = 0;
  carriedSceneValues[1] = 0;
  releaseObjectResources();
  if (branchCount >= 1 && freeExtra == 1) releasePlants();
  if (freeLights != 0) setLightCountZero();
  if (freeObjects != 0) forgetObjects();
  if (freeAdded != 0) addedCount = 0;
  if (freeTextures == 1) {
    releaseMaterials();
    // Also clears marks that releaseMaterials passed over because they were neither 0 nor 1.
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      materialTextures[n].used = 0;
      materialBumpMaps[n].used = 0;
    }
  }
}

// Unlike freeScene, this zeroes the light, object and added counts and releases plant records
// regardless of the switches. Materials depend on the argument, not on freeTextures.
void World::freeBeforeLoad(int32_t freeMaterials) {
  lightmapSize = kDefaultLightmapSize;
  createLightmapTextures();
  lightingEnabled = 0;
  carriedSceneValues[0] = 0;
  carriedSceneValues[1] = 0;
  releaseObjectResources();
  if (branchCount > 0) releasePlants();
  setLightCountZero();
  forgetObjects();
  addedCount = 0;
  if (freeMaterials != 0) releaseMaterials();
}

// The order matters: freeScene needs the pointers that resetContents then sets to null.
void World::freeAll() {
  releaseBuffer(extraBlock);
  freeScene();
  resetContents();
}

void World::resetContents() {
  const bool keepPixels = lightmapCacheOn != 0;
  if (freeTextures == 1) {
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      MaterialImage& texture = materialTextures[n];
      // Kept pixels must stay reachable while the cache is on, so their pointer is left alone.
      if (!keepPixels) texture.pixels = nullptr;
      texture.storedData = nullptr;
      texture.sourceData = nullptr;
      texture.storedData2 = nullptr;
      texture.used = 0;
      texture.extraBuffer = nullptr;
      texture.flag = 0;
      MaterialImage& bump = materialBumpMaps[n];
      if (!keepPixels) bump.pixels = nullptr;
      bump.storedData = nullptr;
      bump.sourceData = nullptr;
      bump.storedData2 = nullptr;
      bump.used = 0;
    }
  }
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) {
    if (freeAdded == 1) addedObjects[n].forget();
    if (freeObjects == 1) {
      objects[n].forget();
      addedObjects[n].physicsCopy = nullptr;
    }
    lightShadows[n].clear();
    if (freeExtra == 1) branches[n].shadowMap = nullptr;
  }
  sceneShadowBsp.clear();
}

void World::freeObjectEffects(int32_t n) { addedObjects[n].releaseEffects(); }

// Drops data needed only during loading. Materials stay marked used, so releaseMaterials can still
// free their texture ids later.
void World::finishLoad() {
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    MaterialImage& texture = materialTextures[n];
    if (texture.used == 0) continue;
    releaseBuffer(texture.storedData);
    releaseBuffer(texture.storedData2);
    releaseBuffer(texture.extraBuffer);
    texture.flag = 0;
    if (lightmapCacheOn == 0) {
      releaseBuffer(texture.pixels);
      releaseBuffer(materialBumpMaps[n].pixels);
    }
  }
  for (int32_t n = 0; n < objectCount; ++n) {
    releaseMesh(objects[n].renderMesh);
    objects[n].layerInvertedAfterCompile = 0;
  }
  // The branch records themselves and branchCount remain; only what first and second point to is
  // released.
  if (sceneBspMode >= 0 && branchCount >= 1) {
    for (int32_t k = 0; k < branchCount; ++k) {
      if (branches[k].first != nullptr) branches[k].first->release();
      if (branches[k].second != nullptr) branches[k].second->release();
    }
  }
  // The pixels kept above go to the cache for the next load.
  if (cachePath[0] != '\0' && cacheState == 1) lightmapCache(0);
}

}  // namespace kro
