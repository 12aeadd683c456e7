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

bool readBlob(World& w, SceneInput& in) {
  const uint32_t size = in.u32();
  if (in.failed || size > in.bytesLeft()) return in.refuse();
  std::free(w.blob);  // the previous scene's blob
  w.blob = nullptr;
  w.blobSize = 0;
  if (size == 0) return true;
  w.blob = static_cast<uint8_t*>(std::malloc(size));
  if (w.blob == nullptr) return in.refuse();
  w.blobSize = size;
  return in.bytes(w.blob, size);
}

bool readScript(World& w, SceneInput& in, uint8_t version) {
  if (version < 1 || version > 3) return true;
  const uint32_t textBytes = version == 1 ? kShortScriptBytes : static_cast<uint32_t>(kScriptTextBytes);
  const uint32_t wordBytes = version == 3 ? 4 * kScriptWords : 0;
  if (w.appendLoad != 0) return in.skip(static_cast<uint64_t>(textBytes) + wordBytes);
  if (!in.bytes(w.scriptText, textBytes)) return false;
  terminate(w.scriptText, textBytes);
  if (version == 3) {
    for (int32_t& word : w.scriptParams) word = static_cast<int32_t>(in.u32());
  }
  return !in.failed;
}

}  // namespace

bool readLeadingBlocks(World& w, SceneInput& in) {
  const SceneFileHeader& h = w.header;
  if (h.sceneTextPresent != 0) {
    if (!in.bytes(w.sceneText, kSceneTextBytes)) return false;
    terminate(w.sceneText, kSceneTextBytes);
  }
  if (h.blobPresent != 0 && !readBlob(w, in)) return false;
  if (!readScript(w, in, h.scriptVersion)) return false;
  if (h.layerFlagsPresent == 0) return true;
  uint8_t flags[kMaxWorldObjects];
  if (!in.bytes(flags, kMaxWorldObjects)) return false;
  for (int32_t n = 0; n < kMaxWorldObjects; ++n) w.objects[n].bumpMapped = flags[n];
  return true;
}

}  // namespace kro
