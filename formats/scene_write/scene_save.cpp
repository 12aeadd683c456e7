// saveScene: the scene writer's entry. It fills the header from the
// World, writes the sections in the order the reader takes them into a
// temporary file beside the target, and renames it over the target only when
// every section was written.
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/byte_values.h"
#include "formats/scene_read/scene_header.h"
#include "formats/scene_write/scene_save.h"
#include "formats/scene_write/scene_save_writer.h"
#include "foundation/codecs/packed_block.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

void SceneWriter::f32(float v) { out.writeU32(bitsOfFloat(v)); }

void SceneWriter::vec2(const Vec2& v) {
  f32(v.x);
  f32(v.y);
}

void SceneWriter::vec3(const Vec3& v) {
  f32(v.x);
  f32(v.y);
  f32(v.z);
}

void SceneWriter::u16Checked(uint32_t value) {
  if (value > 0xFFFF) failed = true;
  out.writeU16(static_cast<uint16_t>(value));
}

bool SceneWriter::emitPacked() {
  const uint64_t rawSize = out.length();
  if (rawSize > UINT32_MAX) return fail();
  const uint8_t* const flat = out.flatten();
  out.packed = packRaw(flat, static_cast<uint32_t>(rawSize));
  if (out.packed == nullptr) return fail();
  const uint32_t sizes[2] = {out.packed->packedSize, static_cast<uint32_t>(rawSize)};
  uint8_t head[8];
  for (int k = 0; k < 8; ++k) head[k] = static_cast<uint8_t>(sizes[k / 4] >> (8 * (k % 4)));
  const bool ok = std::fwrite(head, 1, 8, file) == 8 &&
                  std::fwrite(out.packed->data, 1, out.packed->packedSize, file) == out.packed->packedSize;
  out.reset();
  return ok || fail();
}

bool SceneWriter::emitRaw() {
  bool ok = true;
  for (LinkedListNode<WriterChunk>* node = out.chunks.head; node != nullptr && ok; node = node->next) {
    ok = std::fwrite(node->payload.data, 1, node->payload.used, file) == node->payload.used;
  }
  out.reset();
  return ok || fail();
}

bool SceneWriter::fileBytes(const void* data, size_t count) {
  if (!emitRaw()) return false;
  return std::fwrite(data, 1, count, file) == count || fail();
}

namespace {

// The sections in the order the reader takes them.
bool writeSections(SceneWriter& s) {
  const SceneFileHeader& h = s.world.header;
  bool ok = writeLeadingBlocks(s) && writeAnimationBlock(s);
  if (ok && h.sceneParamsPresent == 1) ok = writeSceneParameters(s);
  if (ok && h.lightBlockPresent == 1) ok = writeLightBlock(s);
  if (ok && h.branchVersion == 3) ok = writePlantBlock(s);
  if (ok && h.firstGroup != 0) ok = writeFirstObjectGroup(s);
  if (ok && h.lightmapFormat != 0) ok = writeLightmapBlocks(s);
  if (ok && h.secondGroup != 0) ok = writeSecondObjectGroup(s);
  if (ok && h.addedObjectsPresent == 1) ok = writeAddedObjects(s);
  if (ok && h.addedByteTable == 2) ok = writeAddedByteTable(s);
  if (ok && h.lightsPresent == 1) ok = writeSceneLights(s);
  if (ok && h.skeletonVersion == 3) ok = writeSkeletons(s);
  if (ok && h.boneSetsPresent == 1) ok = writeBoneSets(s);
  if (ok && h.morphKeysPresent == 1) ok = writeWorldMorphKeys(s);
  if (ok && h.skinWeightsPresent == 1) ok = writeSkinWeights(s);
  if (ok && h.texturesPresent == 2) ok = writeMaterialTextures(s);
  if (ok && h.bumpMapsPresent == 1) ok = writeBumpMaps(s);
  return ok && !s.failed && s.emitRaw();
}

// The direct form's readers drop face marks; the World's copies follow the file.
void clearSecondGroupMarks(World& w) {
  for (int32_t i = 0; i < w.objectCount; ++i) {
    MeshObject* const m = w.objects[i].mesh;
    if (m == nullptr) continue;
    for (int32_t f = 0; f < m->faceCount; ++f) m->faces[f].mark = 0;
  }
}

}  // namespace

bool saveScene(World& w, const char* path, uint8_t writeLayers, uint8_t encodeTextures, uint8_t packLightmaps,
               uint32_t flags) {
  if (path == nullptr) return false;
  if ((flags & SAVE_NO_MATERIALS) == 0) {
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      if (w.materialTextures[n].used != 0 && w.materialBumpMaps[n].used == 0) w.ensureBumpMap(n);
    }
  }
  const SceneFileHeader before = w.header;
  fillSaveHeader(w, SceneSaveChoices{writeLayers, encodeTextures, packLightmaps, flags});
  // Written beside the target and renamed over it at the end, so that a
  // failed save leaves no partial file and an earlier file stays whole.
  const std::string temporary = std::string(path) + ".tmp";
  FILE* const file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    w.header = before;
    return false;
  }
  bool ok = false;
  {
    SceneWriter s(w, file, flags, w.header.objectPacking, w.header.packMode == 0);
    ok = writeSceneHeader(&w.header, file) && writeSections(s);
  }
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path) == 0;
  if (!ok) {
    std::remove(temporary.c_str());
    w.header = before;
    return false;
  }
  if (w.header.packMode == 0 && w.header.objectPacking == 0 && w.header.secondGroup != 0) clearSecondGroupMarks(w);
  return true;
}

}  // namespace kro
