// The header of a written scene file: which sections follow and in which
// forms, taken from the World and the save's flags, and the banner text.
#include <cstring>
#include <string>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_write/scene_save.h"
#include "formats/scene_write/scene_save_writer.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

// Lightmap section formats the writer produces: packed RGB blocks, raw RGB blocks.
constexpr uint32_t kLightmapsPacked = 3;
constexpr uint32_t kLightmapsRaw = 5;
// Skeleton section version: the reduced layout.
constexpr uint32_t kSceneSaveHeaderSkeletonsReduced = 3;
// Pack mode 2: filtered packed lightmaps and bump maps.
constexpr uint32_t kPackModeFiltered = 2;

// Windows-1252 text, every line ended by CR LF.
std::string bannerText(uint32_t flags) {
  const bool pack = (flags & SAVE_PACK) != 0;
  const bool pack32 = (flags & SAVE_PACK32) != 0;
  std::string text = "KRO scene file \xA9 the KRO engine authors\r\n";
  text += pack || pack32 ? "version 1.8\r\n" : "version 1.8 \r\n";
  text += "written by the KRO engine\r\n";
  text += "KRO Direct3D Renderer v1.3c\r\n";
  if (pack) {
    text += "PACK!\r\n";
  } else if (pack32) {
    text += "PACK32!\r\n";
  }
  return text;
}

struct ObjectFacts {
  bool skeleton = false;
  bool boneSets = false;
  bool morphKeys = false;
  bool addedTexts = false;
};

ObjectFacts objectFacts(const World& w) {
  ObjectFacts f;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    f.skeleton = f.skeleton || w.objects[i].skeleton != nullptr;
    f.boneSets = f.boneSets || w.objects[i].boneCount > 0;
    f.morphKeys = f.morphKeys || (w.objects[i].mesh != nullptr && w.objects[i].mesh->morphKeyCount > 0);
  }
  for (int32_t i = 0; i < w.addedCount; ++i) {
    f.addedTexts = f.addedTexts || (w.addedObjects[i].mesh != nullptr && w.addedObjects[i].mesh->objectText != nullptr);
  }
  return f;
}

struct MaterialFacts {
  bool textures = false;
  bool bumpMaps = false;
  bool withoutFile = false;  // a texture in use that kept no PNG file and is not named
};

MaterialFacts materialFacts(const World& w) {
  MaterialFacts f;
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    const MaterialImage& t = w.materialTextures[n];
    f.textures = f.textures || t.used == 1;
    // A named picture is written from its source bytes, whatever else it kept.
    f.withoutFile = f.withoutFile || (t.used == 1 && t.storedData == nullptr && t.sourceName == nullptr);
    f.bumpMaps = f.bumpMaps || (w.materialBumpMaps[n].used == 1 && t.sourceName == nullptr);
  }
  return f;
}

}  // namespace

void fillSaveHeader(World& w, const SceneSaveChoices& c) {
  SceneFileHeader& h = w.header;
  const bool objects = (c.flags & SAVE_NO_OBJECTS) == 0;
  const bool materials = (c.flags & SAVE_NO_MATERIALS) == 0;
  const ObjectFacts o = objectFacts(w);
  const MaterialFacts m = materialFacts(w);
  std::memcpy(h.tag, "KRO", 4);
  const std::string banner = bannerText(c.flags);
  std::memcpy(h.banner, banner.c_str(), banner.size() + 1);
  h.secondGroup = objects ? 2 : 0;
  h.addedObjectsPresent = objects ? 1 : 0;
  h.lightsPresent = objects ? 1 : 0;
  h.word272 = objects ? 1 : 0;
  h.texturesPresent = materials && m.textures ? 2 : 0;
  h.extraBlockPresent = 0;
  h.word284 = 0;
  h.bumpMapsPresent = materials && m.bumpMaps ? 1 : 0;
  h.sceneParamsPresent = 1;
  h.skeletonVersion = objects && o.skeleton ? kSceneSaveHeaderSkeletonsReduced : 0;
  h.firstGroup = objects && c.writeLayers != 0 ? 3 : 0;
  uint32_t lightmaps = 0;
  if (objects && c.writeLayers != 0 && (c.flags & SAVE_NO_LIGHTMAPS) == 0) {
    const bool packed = (c.flags & (SAVE_PACK | SAVE_PACK32)) != 0 || c.packLightmaps != 0;
    lightmaps = packed ? kLightmapsPacked : kLightmapsRaw;
  }
  h.lightmapFormat = lightmaps;
  h.boneSetsPresent = objects && o.boneSets ? 1 : 0;
  h.skinWeightsPresent = objects && (o.boneSets || o.skeleton) ? 1 : 0;
  h.word316 = 0;
  h.packMode = (c.flags & SAVE_DIRECT) != 0 ? 0 : kPackModeFiltered;
  h.picturesJpeg2000 = c.encodeTextures != 0 || m.withoutFile ? 1 : 0;
  h.lightmapsRgb = 1;
  h.subdivideLayers = static_cast<uint8_t>(w.subdivideLayers);
  h.addedObjectTexts = o.addedTexts ? 1 : 0;
  h.addedByteTable = 2;
  h.branchVersion = objects && w.branchCount > 0 ? 3 : 0;
  h.lightBlockPresent = 1;
  h.byte331 = 0;
  h.objectPacking = (c.flags & SAVE_PACK32) != 0 ? kSavePacking32 : (c.flags & SAVE_PACK) != 0 ? kSavePacking16 : 0;
  h.byte333 = 0;
  h.lightMode = static_cast<uint8_t>(w.lightMode);
  h.precisionMode = static_cast<uint8_t>(w.precisionMode);
  h.sceneTextPresent = w.sceneText[0] != 0 ? 1 : 0;
  // 3 for an enabled block, whatever its enabled word holds.
  h.animationVersion = w.animBlock != nullptr && w.animBlock->enabled != 0 ? 3 : 0;
  h.scriptVersion = w.scriptText[0] != 0 ? 3 : 0;
  h.blobPresent = w.blob != nullptr ? 1 : 0;
  h.restoreStartPositions = static_cast<uint8_t>(w.sceneByte);
  h.addedSecondTexture = 1;
  h.bytes342[0] = h.bytes342[1] = 0;
  // World-object morph keys name world objects, which this file then has none of.
  h.morphKeysPresent = objects && o.morphKeys ? 1 : 0;
  h.layerFlagsPresent = 1;
  h.bytes349[0] = h.bytes349[1] = h.bytes349[2] = 0;
  h.word352 = 0;
  h.word356 = 0;
}

}  // namespace kro
