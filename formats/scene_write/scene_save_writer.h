// SceneWriter: the state of one saveScene call, handed from section to
// section. Every section is assembled in the chunked memory writer and then
// either packed into one block or copied as it is into the file. A value the
// file cannot carry sets failed, and the whole save fails.
#pragma once

#include <cstdint>
#include <cstdio>

#include "formats/scene_write/chunked_memory_writer.h"
#include "foundation/math/vec.h"

namespace kro {

class MeshObject;
class World;

// Object packings of header byte 332.
constexpr uint8_t kSavePacking16 = 3;
constexpr uint8_t kSavePacking32 = 4;

struct SceneWriter {
  World& world;
  FILE* file;
  uint32_t flags;
  uint8_t packing;      // header byte 332: 0, 3 or 4
  bool direct;          // pack mode 0
  bool failed = false;
  ChunkedMemoryWriter out;

  SceneWriter(World& w, FILE* f, uint32_t saveFlags, uint8_t objectPacking, bool directForm)
      : world(w), file(f), flags(saveFlags), packing(objectPacking), direct(directForm) {}

  void f32(float v);
  void vec2(const Vec2& v);
  void vec3(const Vec3& v);
  // The low 16 bits, after checking that value fits them.
  void u16Checked(uint32_t value);

  // Sets failed and answers false.
  bool fail() {
    failed = true;
    return false;
  }
  // What out holds, as one packed block (u32 packed size, u32 raw size, the
  // deflate bytes); out is reset. False when packing or writing fails.
  bool emitPacked();
  // What out holds, copied into the file as it is; out is reset.
  bool emitRaw();
  // Bytes straight into the file after what out holds.
  bool fileBytes(const void* data, size_t count);
};

// The quantised form of a set of positions: the box widened by 0.005 of its
// extent on each side, and per position and axis (p - min) / (max - min) x
// 65,535 truncated; an axis of no extent gives 0.
struct QuantisedBox {
  Vec3 lo;
  Vec3 hi;
};
// The box grown from the start box by each position, then widened.
QuantisedBox widenedBox(Vec3 lo, Vec3 hi);
constexpr float kQuantiserBoxStart = 1000000.0f;
// The box of the position fields of count records (vertices or key vertices).
template <typename Record>
QuantisedBox quantisedBox(const Record* records, int32_t count) {
  Vec3 lo(kQuantiserBoxStart, kQuantiserBoxStart, kQuantiserBoxStart);
  Vec3 hi(-kQuantiserBoxStart, -kQuantiserBoxStart, -kQuantiserBoxStart);
  for (int32_t k = 0; k < count; ++k) {
    const Vec3& p = records[k].position;
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  return widenedBox(lo, hi);
}
uint16_t quantise(float p, float lo, float hi);
// The box, then the three quantised coordinates of each position.
void writeQuantisedBox(SceneWriter& s, const QuantisedBox& box);
void writeQuantisedPosition(SceneWriter& s, const QuantisedBox& box, const Vec3& p);

// Sections in file order; each answers false when the save must fail.
bool writeLeadingBlocks(SceneWriter& s);
bool writeAnimationBlock(SceneWriter& s);
bool writeSceneParameters(SceneWriter& s);
bool writeLightBlock(SceneWriter& s);
bool writePlantBlock(SceneWriter& s);
bool writeFirstObjectGroup(SceneWriter& s);
bool writeLightmapBlocks(SceneWriter& s);
bool writeSecondObjectGroup(SceneWriter& s);
bool writeAddedObjects(SceneWriter& s);
bool writeAddedByteTable(SceneWriter& s);
bool writeSceneLights(SceneWriter& s);
bool writeSkeletons(SceneWriter& s);
bool writeBoneSets(SceneWriter& s);
bool writeWorldMorphKeys(SceneWriter& s);
bool writeSkinWeights(SceneWriter& s);
bool writeMaterialTextures(SceneWriter& s);
bool writeBumpMaps(SceneWriter& s);

// The header of the file written, from the World and the save's arguments.
struct SceneSaveChoices {
  uint8_t writeLayers;
  uint8_t encodeTextures;
  uint8_t packLightmaps;
  uint32_t flags;
};
void fillSaveHeader(World& w, const SceneSaveChoices& c);

}  // namespace kro
