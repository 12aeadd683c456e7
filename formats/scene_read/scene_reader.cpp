// Reads of the open scene file, bounded by the bytes it still holds.
#include "formats/scene_read/scene_reader.h"

#include <cstring>

#include "formats/post_load/scene_post_load.h"
#include "formats/scene_values.h"
#include "world/world.h"

namespace kro {

// Reads numbers, vectors, raw bytes and packed blocks from the open scene file and takes what they
// use off left. Each read tests failed and left before touching the file; one that cannot be met
// in full sets failed, and the reads after it refuse too. Numbers then come back as 0, so a
// section can read a whole record and test failed once.
const char* const kProgressObjects = "KRO File Format : objects...";
const char* const kProgressLightmaps = "KRO File Format : lightmaps...";
const char* const kProgressObjectsAdded = "KRO File Format : objects added...";

bool SceneReader::bytes(void* destination, uint64_t count) {
  if (failed || count > left) return refuse();
  if (count > 0 && std::fread(destination, 1, count, file) != count) return refuse();
  left -= count;
  return true;
}

bool SceneReader::skip(uint64_t count) {
  if (failed || count > left) return refuse();
  // Skipped bytes are read and dropped in pieces: 10000 bytes go as 4096, 4096 and 1808.
  uint8_t scratch[4096];
  while (count > 0) {
    const uint64_t part = count < sizeof scratch ? count : sizeof scratch;
    if (std::fread(scratch, 1, part, file) != part) return refuse();
    count -= part;
    left -= part;
  }
  return true;
}

uint32_t SceneReader::u32() {
  uint32_t value = 0;
  if (failed || left < 4 || !readValue(&value, 4, 1, file)) {
    refuse();
    return 0;
  }
  left -= 4;
  return value;
}

uint8_t SceneReader::u8() {
  uint8_t value = 0;
  if (failed || left < 1 || !readValue(&value, 1, 1, file)) {
    refuse();
    return 0;
  }
  left -= 1;
  return value;
}

float SceneReader::f32() {
  const uint32_t bits = u32();
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

Vec3 SceneReader::vec3() {
  // Separate statements fix the order x, y, z; the evaluation order of function arguments is not
  // fixed.
  const float x = f32();
  const float y = f32();
  const float z = f32();
  return Vec3(x, y, z);
}

bool SceneReader::block() {
  if (failed) return false;
  // The block tells what it consumed only through the file's position.
  const long start = std::ftell(file);
  if (start < 0 || !readPackedBlock(&stream, file, left)) return refuse();
  const long end = std::ftell(file);
  // An ftell failure gives -1, which is below start and so is refused here as well.
  if (end < start || static_cast<uint64_t>(end - start) > left) return refuse();
  left -= static_cast<uint64_t>(end - start);
  return true;
}

void SceneReader::progress(const char* text, float fraction) const { reportLoadProgress(world, text, fraction); }

}  // namespace kro
