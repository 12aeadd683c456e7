// Reads of the open scene file, bounded by the bytes the scene still holds.
#include "formats/scene_read/scene_input.h"

#include "formats/byte_values.h"
#include "formats/scene_read/scene_pictures.h"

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
  // count is within the scene, whose size came from a long file position.
  if (count > 0 && std::fseek(file, static_cast<long>(count), SEEK_CUR) != 0) return refuse();
  left -= count;
  return true;
}

uint32_t SceneInput::u32() { return u32From(*this); }
uint8_t SceneInput::u8() { return u8From(*this); }
float SceneInput::f32() { return f32From(*this); }
Vec3 SceneInput::vec3() { return vec3From(*this); }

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
