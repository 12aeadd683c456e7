// Reads of the open scene file, bounded by the bytes the scene still holds.
#include "formats/scene_read/scene_input.h"

#include <cstring>

#include "formats/scene_read/scene_pictures.h"
#include "formats/scene_values.h"

namespace kro {

const char* const kProgressObjects = "KRO File Format : objects...";
const char* const kProgressLightmaps = "KRO File Format : lightmaps...";
const char* const kProgressObjectsAdded = "KRO File Format : objects added...";

SceneInput::SceneInput() { buildToneTables(toneTables); }

void SceneInput::open(FILE* source, uint64_t sceneSize) {
  file = source;
  const long at = std::ftell(source);
  start = at > 0 ? static_cast<uint64_t>(at) : 0;
  size = sceneSize;
  left = sceneSize;
  failed = false;
}

void SceneInput::recount() {
  const long at = std::ftell(file);
  const bool inside = at >= 0 && static_cast<uint64_t>(at) >= start && static_cast<uint64_t>(at) - start <= size;
  left = inside ? size - (static_cast<uint64_t>(at) - start) : 0;
}

bool SceneInput::take(void* destination, uint64_t count) {
  if (count > left) return false;
  const size_t read = count > 0 ? std::fread(destination, 1, count, file) : 0;
  left -= read;
  return read == count;
}

bool SceneInput::bytes(void* destination, uint64_t count) {
  if (failed || !take(destination, count)) return refuse();
  return true;
}

bool SceneInput::skip(uint64_t count) {
  if (failed || count > left) return refuse();
  uint8_t scratch[4096];
  while (count > 0) {
    const uint64_t part = count < sizeof scratch ? count : sizeof scratch;
    if (!take(scratch, part)) return refuse();
    count -= part;
  }
  return true;
}

uint32_t SceneInput::u32() {
  uint32_t value = 0;
  if (failed || left < 4 || !readValue(&value, 4, 1, file)) {
    refuse();
    return 0;
  }
  left -= 4;
  return value;
}

uint8_t SceneInput::u8() {
  uint8_t value = 0;
  if (failed || left < 1 || !readValue(&value, 1, 1, file)) {
    refuse();
    return 0;
  }
  left -= 1;
  return value;
}

float SceneInput::f32() {
  const uint32_t bits = u32();
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

Vec3 SceneInput::vec3() {
  const float x = f32();
  const float y = f32();
  const float z = f32();
  return Vec3(x, y, z);
}

bool SceneInput::block() {
  if (failed) return false;
  // The block tells what it consumed only through the file's position.
  const long at = std::ftell(file);
  if (at < 0 || !readPackedBlock(&stream, file, left)) return refuse();
  const long end = std::ftell(file);
  if (end < at || static_cast<uint64_t>(end - at) > left) return refuse();
  left -= static_cast<uint64_t>(end - at);
  return true;
}

}  // namespace kro
