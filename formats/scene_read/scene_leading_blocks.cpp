// The leading blocks of a scene file: the 4,096-byte text, the counted blob,
// the script block and the per-object layer flags.
#include <cstdlib>
#include <cstring>

#include "formats/scene_read/scene_reader_sections.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kShortScriptBytes = 8192;
constexpr int32_t kScriptWords = 16;

// Text blocks are used as C strings: one without a NUL is cut at its last byte.
void terminate(char* text, uint32_t bytes) {
  if (std::memchr(text, 0, bytes) == nullptr) text[bytes - 1] = 0;
}

bool readBlob(SceneReader& r) {
  World& w = r.world;
  const uint32_t size = r.u32();
  if (r.failed || size > r.left) return r.refuse();
  std::free(w.blob);  // the previous scene's blob
  w.blob = nullptr;
  w.blobSize = 0;
  if (size == 0) return true;
  w.blob = static_cast<uint8_t*>(std::malloc(size));
  if (w.blob == nullptr) return r.refuse();
  w.blobSize = size;
  return r.bytes(w.blob, size);
}

bool readScript(SceneReader& r, uint8_t version) {
  World& w = r.world;
  if (version < 1 || version > 3) return true;
  const uint32_t textBytes = version == 1 ? kShortScriptBytes : static_cast<uint32_t>(kScriptTextBytes);
  const uint32_t wordBytes = version == 3 ? 4 * kScriptWords : 0;
  if (w.appendLoad != 0) return r.skip(static_cast<uint64_t>(textBytes) + wordBytes);
  if (!r.bytes(w.scriptText, textBytes)) return false;
  terminate(w.scriptText, textBytes);
  if (version == 3) {
    for (int32_t& word : w.scriptParams) word = static_cast<int32_t>(r.u32());
  }
  return !r.failed;
}

}  // namespace

bool readLeadingBlocks(SceneReader& r) {
  World& w = r.world;
  const SceneFileHeader& h = w.header;
  if (h.sceneTextPresent != 0) {
    if (!r.bytes(w.sceneText, kSceneTextBytes)) return false;
    terminate(w.sceneText, kSceneTextBytes);
  }
  if (h.blobPresent != 0 && !readBlob(r)) return false;
  if (!readScript(r, h.scriptVersion)) return false;
  if (h.layerFlagsPresent != 0 && !r.bytes(w.objectBumpMapped, kMaxWorldObjects)) return false;
  return true;
}

}  // namespace kro
