// The leading blocks of a scene file: the 4,096-byte text, the counted blob,
// the script block and the per-object layer flags.
#include <cstdio>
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

// The blob's size and place; its bytes are read by readSceneBlob.
bool readBlob(World& w, SceneInput& in) {
  const uint32_t size = in.u32();
  if (in.failed || size > in.bytesLeft()) return in.refuse();
  std::free(w.blob);  // the previous scene's blob
  w.blob = nullptr;
  w.blobSize = 0;
  in.blobStart = in.start + (in.size - in.bytesLeft());
  in.blobSize = size;
  return in.skip(size);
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

bool readSceneBlob(World& w, SceneInput& in) {
  if (in.blobSize == 0) return true;
  w.blob = static_cast<uint8_t*>(std::malloc(in.blobSize));
  if (w.blob == nullptr) return in.refuse();
  w.blobSize = in.blobSize;
  // The blob lies within the scene, whose size came from a long file position.
  // The stream is left where the scene's reading left it, for a caller that
  // reads on after the scene.
  const long end = std::ftell(in.file);
  if (end < 0 || std::fseek(in.file, static_cast<long>(in.blobStart), SEEK_SET) != 0 ||
      std::fread(w.blob, 1, in.blobSize, in.file) != in.blobSize || std::fseek(in.file, end, SEEK_SET) != 0) {
    return in.refuse();
  }
  return true;
}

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
