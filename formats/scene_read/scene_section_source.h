// What the scene reader's later sections (added objects, lights, skeletons,
// bone sets, morph keys, skin weights, textures, bump maps, extra block) read
// through: one bounded source over a block or the scene input's file.
#pragma once

#include <cstdint>

#include "formats/byte_stream_reader.h"
#include "formats/scene_read/scene_input.h"
#include "foundation/math/vec.h"
#include "geometry/tolerances.h"

namespace kro {

class MeshObject;

// The u32 that ends every list of records, and the writer's marker of a named
// material texture entry.
constexpr uint32_t kListEnd = 0xFFFFFFFF;
constexpr uint32_t kNamedTextureEntry = 0xFFFFFFFE;

// Little-endian reads of one section, from the unpacked block in a stream or
// straight from the file, each bounded by what is left. A read past the end
// returns zero and sets a sticky failure, so a caller reads a record and tests
// once.
class SectionSource {
 public:
  static SectionSource ofStream(ByteStreamReader& stream);
  static SectionSource ofFile(SceneInput& input);

  uint8_t u8();
  uint32_t u16();  // zero-extended
  uint32_t u32();
  float f32();
  Vec2 vec2();
  Vec3 vec3();
  bool bytes(void* destination, uint32_t count);

  uint64_t remaining() const;
  // True when count records of recordBytes each (64-bit product) fit in what is left.
  bool holds(uint64_t count, uint64_t recordBytes) const;
  bool failed() const;
  void fail() { failedFile = true; }

 private:
  SectionSource(ByteStreamReader* s, SceneInput* f) : stream(s), input(f) {}
  ByteStreamReader* stream;
  SceneInput* input;
  bool failedFile = false;
};

// The single nearest 1/65535 (bit pattern 0x37800080), and one quantised
// coordinate of a box axis: min + (max - min) x (q x s), in single precision in
// that order.
constexpr float kQuantisedStep = 1.0f / 65535.0f;
inline float dequantise(uint32_t q, float lo, float hi) {
  return lo + (hi - lo) * (static_cast<float>(q) * kQuantisedStep);
}

// A mesh with morph keys whose normals were computed (which leaves it at its
// last key) put back on key 0: key 0's positions and smooth normals, so the
// object rests on its first key.
void restOnFirstMorphKey(MeshObject& m, const Tolerances& t);

}  // namespace kro
