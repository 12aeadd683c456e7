// The scene reader's sections after the object groups, headless: 16 bytes of
// header switches, then the file from the added objects on. Two world objects
// of 4 and 5 vertices stand for the second group. Whatever the sections make
// or refuse, emptying the World leaves nothing behind.
#include <cstdio>
#include <cstring>

#include "formats/scene_read/scene_sections.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/world.h"

namespace {

// Bytes 0 to 14 fill header fields; byte 15 picks the load mode, bit 0 for an append load and bit
// 1 for downsampling.
constexpr size_t kSwitches = 16;
constexpr size_t kLargestInput = 65536;

// Builds a fan of nv - 2 triangles around vertex 0, so nv must be at least 3; 4 vertices give
// (0,1,2) and (0,2,3). The points (v, v * v) lie on a parabola, where no three are in line, so no
// triangle is degenerate. The World holds the only pointer to the mesh afterwards.
void addWorldObject(kro::World& w, int32_t nv) {
  kro::MeshObject* const m = new kro::MeshObject;
  m->allocateArrays(nv, nv - 2);
  for (int32_t v = 0; v < nv; ++v) {
    m->vertices[v] = kro::MeshVertex{};
    m->vertices[v].position = kro::Vec3(static_cast<float>(v), static_cast<float>(v * v), 0.0f);
  }
  for (int32_t f = 0; f < nv - 2; ++f) {
    m->faces[f] = kro::MeshFace{};
    m->faces[f].setIndices(0, static_cast<uint32_t>(f + 1), static_cast<uint32_t>(f + 2));
  }
  w.objects[w.objectCount].mesh = m;
  w.objectCount += 1;
}

// The bytes go in unmasked, so the readers also meet switch values other than 0 and 1.
void setHeader(kro::SceneFileHeader& h, const uint8_t* s) {
  h.addedObjectsPresent = s[0];
  h.objectPacking = s[1];
  h.packMode = s[2];
  h.addedObjectTexts = s[3];
  h.addedSecondTexture = s[4];
  h.addedByteTable = s[5];
  h.lightsPresent = s[6];
  h.skeletonVersion = s[7];
  h.boneSetsPresent = s[8];
  h.morphKeysPresent = s[9];
  h.skinWeightsPresent = s[10];
  h.texturesPresent = s[11];
  h.picturesJpeg2000 = s[12];
  h.bumpMapsPresent = s[13];
  h.extraBlockPresent = s[14];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A size of exactly 16 is turned away too, so the file opened below has at least one byte.
  if (size <= kSwitches || size > kLargestInput) return 0;
  static kro::Renderer renderer;
  // The World outlives each input, so whatever one run left behind would shift the object indices
  // of the next.
  static kro::World w;
  w.renderer = &renderer;
  addWorldObject(w, 4);
  addWorldObject(w, 5);
  setHeader(w.header, data);

  FILE* const file = fmemopen(const_cast<uint8_t*>(data + kSwitches), size - kSwitches, "rb");
  if (file == nullptr) return 0;
  kro::SceneInput in;
  in.open(file, size - kSwitches);
  in.appendLoad = (data[15] & 1) != 0;
  in.flags = (data[15] & 2) != 0 ? kro::kLoadDownsample : 0;
  // For an append load, one of the two objects counts as present before it.
  if (in.appendLoad) in.objectsBefore = 1;
  // The sections follow each other in one stream, so the first refusal ends the chain.
  const bool read = kro::readAddedObjects(w, in) && kro::readObjectDataSections(w, in) &&
                    kro::readMaterialSections(w, in);
  // Refusing the input is as good as reading it; what is judged is the emptied World below.
  static_cast<void>(read);
  in.stream.release();
  std::fclose(file);

  w.freeAll();
  if (w.objectCount != 0 || w.addedCount != 0 || w.extraBlock != nullptr) __builtin_trap();
  return 0;
}
