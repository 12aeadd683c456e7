// SceneReader: the state of one scene file load, handed from section to
// section: the open file with the bytes it still holds, the load flags, the
// block cursor and the result. Every section reads through it and answers
// false when the file must be refused; the entry then empties the World.
#pragma once

#include <cstdint>
#include <cstdio>

#include "formats/byte_stream_reader.h"
#include "formats/scene_read/scene_load_flags.h"
#include "foundation/vec.h"

namespace kro {

class World;

// A scene holds at most this many plants, world objects and added objects.
constexpr int32_t kMaxSceneRecords = 2048;

struct SceneReader {
  World& world;
  FILE* file;
  uint64_t fileSize;  // bytes of the stream from where the load began
  uint64_t left;      // bytes of the file not read yet
  uint32_t flags;
  uint8_t result = 0;
  // Added to texture indices of appended objects.
  int32_t mergeBase = 0;
  ByteStreamReader stream;
  bool failed = false;

  SceneReader(World& target, FILE* source, uint64_t size, uint32_t loadFlags)
      : world(target), file(source), fileSize(size), left(size), flags(loadFlags) {}
  ~SceneReader() { stream.release(); }
  SceneReader(const SceneReader&) = delete;
  SceneReader& operator=(const SceneReader&) = delete;

  // Reads straight from the file. Past the end, or once failed is set, they
  // read nothing, answer 0 and set failed.
  uint32_t u32();
  uint8_t u8();
  float f32();
  Vec3 vec3();
  bool bytes(void* destination, uint64_t count);
  bool skip(uint64_t count);
  // count records of recordBytes each fit in what the file still holds.
  bool fileHolds(uint64_t count, uint64_t recordBytes) const {
    return recordBytes == 0 || count <= left / recordBytes;
  }
  // The next packed block into stream.
  bool block();
  // Sets failed and answers false: the section's way to refuse the file.
  bool refuse() {
    failed = true;
    return false;
  }
  // The World's progress callback, when one is set.
  void progress(const char* text, float fraction) const;
};

// Progress texts, as the scene player's loading screen shows them.
extern const char* const kProgressObjects;
extern const char* const kProgressLightmaps;
extern const char* const kProgressObjectsAdded;

}  // namespace kro
