// SceneInput: the one input of a scene file load, made by the entry and handed
// to every section: the open file with where the scene begins and how long it
// is, the load's flags and append offsets, the block cursor, the tone tables
// and the outcome the post-load stages are told. Every read is bounded by the
// bytes the scene still holds. A section answers false when the file must be
// refused; the entry then empties the World.
#pragma once

#include <cstdint>
#include <cstdio>

#include "formats/byte_stream_reader.h"
#include "formats/scene_read/scene_load_flags.h"
#include "foundation/math/vec.h"

namespace kro {

// A scene holds at most this many plants, world objects and added objects.
constexpr int32_t kMaxSceneRecords = 2048;
// A scene's plants grow at most this many bytes of level mesh records
// (vertices and faces, both records of each plant, every level); plants that
// share another's meshes add nothing. Room for one plant at the largest growth
// settings (about 26 MB) or many smaller ones; without it, 2,048 of the largest
// would ask for over 50 GB.
constexpr int64_t kScenePlantGeometryBytes = int64_t{32} << 20;

struct SceneInput {
  FILE* file = nullptr;
  uint64_t start = 0;  // the file position where the scene begins
  uint64_t size = 0;   // bytes of the scene from start
  uint32_t flags = 0;  // the load flags
  // The World's appendLoad and skipTextures switches for this load.
  bool appendLoad = false;
  bool skipTextures = false;
  // appendLoad only: added to material indices, and the counts of world and
  // added objects the World held before the load.
  int32_t mergeBase = 0;
  int32_t objectsBefore = 0;
  int32_t addedBefore = 0;
  // The three tone tables of the texture section's second copies.
  int32_t toneTables[3][256];
  // The one block cursor; each section releases it when done.
  ByteStreamReader stream;
  // 1 once the object groups were read, 0 when the file has no lightmaps:
  // what the post-load stages are told.
  uint8_t result = 0;
  bool failed = false;
  // Bytes of the scene not read yet: counted by every read, since asking the
  // file for its position costs a system call.
  uint64_t left = 0;
  // The counted blob is passed over where it stands and read once every
  // section has read (readSceneBlob): nothing else reads it during the load,
  // and a refused file never costs its blob's bytes.
  uint64_t blobStart = 0;  // its file position
  uint32_t blobSize = 0;

  SceneInput();
  ~SceneInput() { stream.release(); }
  SceneInput(const SceneInput&) = delete;
  SceneInput& operator=(const SceneInput&) = delete;

  // Reads the scene of sceneSize bytes from the file's current position,
  // with no failure yet.
  void open(FILE* source, uint64_t sceneSize);

  // What the scene still holds from the file's current position.
  uint64_t bytesLeft() const { return left; }
  // count records of recordBytes each fit in what the scene still holds.
  bool fileHolds(uint64_t count, uint64_t recordBytes) const {
    return recordBytes == 0 || count <= left / recordBytes;
  }
  // count bytes, when the scene holds them; false on a short read. Leaves
  // failed alone: for sections that refuse by their answer.
  bool take(void* destination, uint64_t count);
  // Counts again from the file's position, after a reader that takes the
  // file itself (strings, skeletons) moved it.
  void recount();

  // Reads straight from the file. Past the end, or once failed is set, they
  // read nothing, answer 0 and set failed.
  uint32_t u32();
  uint8_t u8();
  float f32();
  Vec3 vec3();
  bool bytes(void* destination, uint64_t count);
  // Moves past count bytes without reading them.
  bool skip(uint64_t count);
  // The next packed block into stream.
  bool block();
  // Sets failed and answers false: the section's way to refuse the file.
  bool refuse() {
    failed = true;
    return false;
  }
};

// Progress texts, as the scene player's loading screen shows them.
extern const char* const kProgressObjects;
extern const char* const kProgressLightmaps;
extern const char* const kProgressObjectsAdded;

}  // namespace kro
