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
  const long at = source != nullptr ? std::ftell(source) : -1;
  start = at > 0 ? static_cast<uint64_t>(at) : 0;
  size = sceneSize;
  failed = false;
}

uint64_t SceneInput::bytesLeft() const {
  const long at = std::ftell(file);
  if (at < 0 || static_cast<uint64_t>(at) < start || static_cast<uint64_t>(at) - start > size) return 0;
  return size - (static_cast<uint64_t>(at) - start);
}

bool SceneInput::bytes(void* destination, uint64_t count) {
  if (failed || count > bytesLeft()) return refuse();
  if (count > 0 && std::fread(destination, 1, count, file) != count) return refuse();
  return true;
}

bool SceneInput::skip(uint64_t count) {
  if (failed || count > bytesLeft()) return refuse();
  uint8_t scratch[4096];
  while (count > 0) {
    const uint64_t part = count < sizeof scratch ? count : sizeof scratch;
    if (std::fread(scratch, 1, part, file) != part) return refuse();
    count -= part;
  }
  return true;
}

uint32_t SceneInput::u32() {
  uint32_t value = 0;
  if (failed || bytesLeft() < 4 || !readValue(&value, 4, 1, file)) {
    refuse();
    return 0;
  }
  return value;
}

uint8_t SceneInput::u8() {
  uint8_t value = 0;
  if (failed || bytesLeft() < 1 || !readValue(&value, 1, 1, file)) {
    refuse();
    return 0;
  }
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
  const uint64_t before = bytesLeft();
  if (at < 0 || !readPackedBlock(&stream, file, before)) return refuse();
  const long end = std::ftell(file);
  if (end < at || static_cast<uint64_t>(end - at) > before) return refuse();
  return true;
}

}  // namespace kro
