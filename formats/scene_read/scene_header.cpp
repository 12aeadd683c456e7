// The scene file header in file order.
#include "formats/scene_read/scene_header.h"

#include <cstdint>

#include "formats/scene_values.h"

namespace kro {

namespace {

// The sixteen dwords from offset 260 on, in file order.
uint32_t* headerDwords(SceneFileHeader& h, int k) {
  // Gives the field's address, so reading and writing share one table and cannot differ in order.
  // Entry k stands at offset 260 + 4 * k, so k = 15, packMode, is at 320; moving an entry changes
  // the file format.
  uint32_t* const words[16] = {&h.secondGroup,        &h.addedObjectsPresent, &h.lightsPresent,
                               &h.word272,            &h.texturesPresent,     &h.extraBlockPresent,
                               &h.word284,            &h.bumpMapsPresent,     &h.sceneParamsPresent,
                               &h.skeletonVersion,    &h.firstGroup,          &h.lightmapFormat,
                               &h.boneSetsPresent,    &h.skinWeightsPresent,  &h.word316,
                               &h.packMode};
  return words[k];
}

// The 28 bytes from offset 324 on, in file order.
uint8_t* headerBytes(SceneFileHeader& h, int k) {
  // Entry k stands at offset 324 + k: objectPacking, k = 8, is byte 332. Bytes without a use of
  // their own keep their place here, since leaving one out would shift all that follow.
  uint8_t* const bytes[28] = {&h.picturesJpeg2000, &h.lightmapsRgb,      &h.subdivideLayers,
                              &h.addedObjectTexts, &h.addedByteTable,    &h.branchVersion,
                              &h.lightBlockPresent, &h.byte331,          &h.objectPacking,
                              &h.byte333,          &h.lightMode,         &h.precisionMode,
                              &h.sceneTextPresent, &h.animationVersion,  &h.scriptVersion,
                              &h.blobPresent,      &h.restoreStartPositions, &h.addedSecondTexture,
                              &h.bytes342[0],      &h.bytes342[1],       &h.morphKeysPresent,
                              &h.bytes345[0],      &h.bytes345[1],       &h.bytes345[2],
                              &h.layerFlagsPresent, &h.bytes349[0],      &h.bytes349[1],
                              &h.bytes349[2]};
  return bytes[k];
}

}  // namespace

bool readSceneHeader(SceneFileHeader* header, FILE* file) {
  // Filled in a local and copied out only when every field was read; once ok is false, no later
  // step touches the stream.
  SceneFileHeader h{};
  bool ok = std::fread(h.tag, 1, sizeof h.tag, file) == sizeof h.tag;
  ok = ok && std::fread(h.banner, 1, sizeof h.banner, file) == sizeof h.banner;
  for (int k = 0; k < 16 && ok; ++k) ok = readValue(headerDwords(h, k), 4, 1, file);
  for (int k = 0; k < 28 && ok; ++k) ok = readValue(headerBytes(h, k), 1, 1, file);
  ok = ok && readValue(&h.word352, 4, 1, file);
  ok = ok && readValue(&h.word356, 4, 1, file);
  if (ok) *header = h;
  return ok;
}

bool writeSceneHeader(const SceneFileHeader* header, FILE* file) {
  // The tables hand out writable pointers, so they are given a copy and the caller's const header
  // stays untouched.
  SceneFileHeader h = *header;
  bool ok = std::fwrite(h.tag, 1, sizeof h.tag, file) == sizeof h.tag;
  ok = ok && std::fwrite(h.banner, 1, sizeof h.banner, file) == sizeof h.banner;
  for (int k = 0; k < 16 && ok; ++k) ok = writeValue(headerDwords(h, k), 4, 1, file) == 1;
  for (int k = 0; k < 28 && ok; ++k) ok = writeValue(headerBytes(h, k), 1, 1, file) == 1;
  ok = ok && writeValue(&h.word352, 4, 1, file) == 1;
  ok = ok && writeValue(&h.word356, 4, 1, file) == 1;
  // True means the stream took every field; buffered bytes reach the file only when it is flushed
  // or closed.
  return ok;
}

}  // namespace kro
