// Bytes of any shape as a video file through loadVideo and frameVideo: every
// frame counted is decoded (or shown white) into a small texture on a device,
// never read past the file.
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "script/builtins/scene_state.h"
#include "script/builtins/video_builtins.h"
#include "tests/fuzz/fuzz_renderer.h"

namespace {

using namespace kro;

constexpr int32_t kTexture = 7;
constexpr int32_t kSlot = 3;

char scratch[] = "/tmp/kro-video-fuzz-XXXXXX";
const char kVideoName[] = "video.vid";

void removeScratch() {
  std::remove((std::string(scratch) + "/" + kVideoName).c_str());
  rmdir(scratch);
}

// A scratch folder of this process for the video file, named as the data
// directory; removed when the process ends.
std::string scratchFolder() {
  if (mkdtemp(scratch) == nullptr) return "";
  std::atexit(removeScratch);
  return std::string(scratch) + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = prepareFuzzRenderer();
  static const std::string folder = scratchFolder();
  // Without them nothing below would run: a silent pass would hide it.
  if (!ready || folder.empty()) std::abort();
  std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", folder.c_str());
  FILE* f = std::fopen((folder + kVideoName).c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  const std::vector<uint8_t> grey(16 * 8 * 4, 0x40);
  renderer.createTexture(kTexture, 16, 8, grey.data(), 16, 8, 0);

  ScriptVariable load[2]{};
  load[0].intValue = kSlot;
  char name[sizeof kVideoName];
  std::snprintf(name, sizeof name, "%s", kVideoName);
  load[1].text = name;
  const int32_t frames = loadVideo(load);
  ScriptVariable frame[3]{};
  frame[0].intValue = kSlot;
  frame[1].intValue = kTexture;
  // Every counted frame up to a few, and the first past the count.
  for (int32_t n = 0; n <= frames && n < 4; ++n) {
    frame[2].intValue = n;
    frameVideo(frame);
  }
  if (renderer.textureWidth(kTexture) != 16 || renderer.textureHeight(kTexture) != 8) std::abort();
  ScriptVariable slot[1]{};
  slot[0].intValue = kSlot;
  freeVideo(slot);
  renderer.freeTexture(kTexture);
  return 0;
}
