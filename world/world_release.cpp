// Emptying the World between scenes: what each free function releases, under
// the release switches, and what it only forgets.
#include <cstdlib>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/owned_objects.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

namespace {

// Texture ids that go with material n.
constexpr int32_t kMaterialSecondTexture = 512;
constexpr int32_t kMaterialSunTexture = 640;
constexpr int32_t kBumpNormalTexture = 128;
constexpr int32_t kBumpHeightTexture = 256;
constexpr int32_t kBumpHorizonTexture = 384;

void freeBuffer(uint8_t*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

}  // namespace

void World::forgetObjects() {
  objectCount = 0;
  for (LinkRecord& record : links) record.count = 0;
}

void World::releaseObjectResources() {
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) {
    if (freeAdded == 1) {
      releaseContainer(addedPlainBuffers[n]);
      releaseContainer(addedLightDirBuffers[n]);
      releaseContainer(addedShadowVolumes[n]);
      releaseContainer(addedMainBuffers[n]);
      releaseMesh(addedObjects[n]);
      releaseContainer(addedUnlitBuffers[n]);
      for (AddedAnchor*& anchor : addedAnchors[n]) {
        delete anchor;
        anchor = nullptr;
      }
      addedMarks[n] = 0;
    }
    if (freeObjects == 1) {
      objectBumpMapped[n] = 0;
      layerInvertedAfterCompile[n] = 0;
      releaseContainer(objectReaderBuffersC[n]);
      releaseContainer(objectReaderBuffersB[n]);
      releaseContainer(objectPlainBuffers[n]);
      releaseContainer(objectLightDirBuffers[n]);
      if (objectLayerDraws[n] == objectLayerBuffers[n]) objectLayerDraws[n] = nullptr;
      releaseContainer(objectLayerDraws[n]);
      releaseContainer(objectLayerBuffers[n]);
      releaseContainer(objectReaderBuffers[n]);
      releaseMesh(objects[n]);
      releaseMesh(objectRenderMeshes[n]);
      releaseMesh(objectCoarseMeshes[n]);
      if (skeletons[n] != nullptr) {
        skeletons[n]->deleteBones();
        delete skeletons[n];
        skeletons[n] = nullptr;
      }
      for (Bone*& bone : boneSets[n]) {
        delete bone;
        bone = nullptr;
      }
      boneCounts[n] = 0;
      releaseMesh(envObjects[n]);
      releaseMesh(physicsCopies[n]);
      releaseMesh(addedPhysicsCopies[n]);
    }
    if (freeExtra == 1) freeBuffer(branchShadowMaps[n]);
  }
  sceneShadowBsp.clear();
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) {
    lightShadowBsps[n].clear();
    lightShadowBspsB[n].clear();
  }
  if (freeObjects == 1) forgetObjects();
  if (freeAdded == 1) addedCount = 0;
  focusIndex = -1;
  cameraParam2 = -1;
}

void World::releasePlants() {
  for (int32_t k = 0; k < branchCount; ++k) {
    freeBuffer(branchBuffers[k]);
    BranchPair& plant = branches[k];
    if (plant.first != nullptr) {
      plant.first->releaseSlots();
      delete plant.first->parameters;
      plant.first->parameters = nullptr;
    }
    if (plant.second != nullptr) plant.second->releaseSlots();
    delete plant.first;
    delete plant.second;
    plant.first = nullptr;
    plant.second = nullptr;
  }
  branchCount = 0;
}

void World::freeTextureId(int32_t id) {
  if (renderer != nullptr) renderer->freeTexture(id);
}

void World::releaseMaterials() {
  const bool keepPixels = lightmapCacheOn != 0;
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    MaterialImage& texture = materialTextures[n];
    if (texture.used == 1) {
      freeBuffer(texture.storedData);
      freeBuffer(texture.sourceData);
      std::free(texture.sourceName);
      texture.sourceName = nullptr;
      freeBuffer(texture.storedData2);
      freeBuffer(texture.extraBuffer);
      if (!keepPixels) freeBuffer(texture.pixels);
      texture.used = 0;
      texture.flag = 0;
      freeTextureId(n);
      freeTextureId(n + kMaterialSecondTexture);
      if (bumpSunTextures != 0) freeTextureId(n + kMaterialSunTexture);
    }
    MaterialImage& bump = materialBumpMaps[n];
    if (bump.used == 1) {
      if (!keepPixels) freeBuffer(bump.pixels);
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

void World::freeScene() {
  lightmapSize = kDefaultLightmapSize;
  createLightmapTextures();
  lightingEnabled = 0;
  sceneParam4 = 0;
  sceneParam5 = 0;
  releaseObjectResources();
  if (branchCount >= 1 && freeExtra == 1) releasePlants();
  if (freeLights != 0) setLightCountZero();
  if (freeObjects != 0) forgetObjects();
  if (freeAdded != 0) addedCount = 0;
  if (freeTextures == 1) {
    releaseMaterials();
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      materialTextures[n].used = 0;
      materialBumpMaps[n].used = 0;
    }
  }
}

void World::freeBeforeLoad(int32_t freeMaterials) {
  lightmapSize = kDefaultLightmapSize;
  createLightmapTextures();
  lightingEnabled = 0;
  sceneParam4 = 0;
  sceneParam5 = 0;
  releaseObjectResources();
  if (branchCount > 0) releasePlants();
  setLightCountZero();
  forgetObjects();
  addedCount = 0;
  if (freeMaterials != 0) releaseMaterials();
}

void World::freeAll() {
  freeBuffer(extraBlock);
  freeScene();
  resetContents();
}

void World::resetContents() {
  const bool keepPixels = lightmapCacheOn != 0;
  if (freeTextures == 1) {
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      MaterialImage& texture = materialTextures[n];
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
    if (freeAdded == 1) {
      addedObjects[n] = nullptr;
      addedShadowVolumes[n] = nullptr;
      addedMainBuffers[n] = nullptr;
      addedLightDirBuffers[n] = nullptr;
      addedPlainBuffers[n] = nullptr;
      addedUnlitBuffers[n] = nullptr;
      for (AddedAnchor*& anchor : addedAnchors[n]) anchor = nullptr;
      addedMarks[n] = 0;
    }
    if (freeObjects == 1) {
      objects[n] = nullptr;
      objectRenderMeshes[n] = nullptr;
      objectCoarseMeshes[n] = nullptr;
      envObjects[n] = nullptr;
      physicsCopies[n] = nullptr;
      addedPhysicsCopies[n] = nullptr;
      objectLayerBuffers[n] = nullptr;
      objectReaderBuffers[n] = nullptr;
      objectLightDirBuffers[n] = nullptr;
      objectPlainBuffers[n] = nullptr;
      objectReaderBuffersB[n] = nullptr;
      objectLayerDraws[n] = nullptr;
      objectReaderBuffersC[n] = nullptr;
      skeletons[n] = nullptr;
      objectBumpMapped[n] = 0;
      boneCounts[n] = 0;
      for (Bone*& bone : boneSets[n]) bone = nullptr;
    }
    lightShadowBsps[n].clear();
    lightShadowBspsB[n].clear();
    if (freeExtra == 1) branchShadowMaps[n] = nullptr;
  }
  sceneShadowBsp.clear();
}

void World::freeObjectEffects(int32_t n) {
  releaseContainer(addedPlainBuffers[n]);
  releaseContainer(addedLightDirBuffers[n]);
  releaseContainer(addedShadowVolumes[n]);
  releaseContainer(addedMainBuffers[n]);
  releaseContainer(addedUnlitBuffers[n]);
}

void World::finishLoad() {
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    MaterialImage& texture = materialTextures[n];
    if (texture.used == 0) continue;
    freeBuffer(texture.storedData);
    freeBuffer(texture.storedData2);
    freeBuffer(texture.extraBuffer);
    texture.flag = 0;
    if (lightmapCacheOn == 0) {
      freeBuffer(texture.pixels);
      freeBuffer(materialBumpMaps[n].pixels);
    }
  }
  for (int32_t n = 0; n < objectCount; ++n) {
    releaseMesh(objectRenderMeshes[n]);
    layerInvertedAfterCompile[n] = 0;
  }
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
