// The MOD reader over arbitrary bytes, then 2 seconds of replay through
// renderMusic on this thread (most faults of a module show at replay).
#include "sound/tracker_module.h"
#include "sound/tracker_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (kro::isXmData(data, size)) return 0;
  if (kro::loadTrackerModuleData(data, size) == 0) {
    kro::prepareMusicRender();
    for (int block = 0; block < 25; ++block) kro::renderMusic(kro::kMusicBlockFrames);
  }
  kro::stopMusicPlayer();
  return 0;
}
