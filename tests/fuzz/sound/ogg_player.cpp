// The Ogg Vorbis player over arbitrary files: the file is opened and checked,
// then its threads decode the first blocks on the virtual clock (a short file
// with the loop flag wraps many times in them) and the player is stopped. The
// sound device's output goes nowhere.
#include "platform/testing.h"
#include "sound/ogg_player.h"
#include "sound/sound.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// vorbisfile itself (libvorbis 1.3.7) loses a few bytes when it refuses some
// damaged chained streams; a plain ov_fopen of such a file loses them too. Its
// own allocations are not counted as leaks here; what the player allocates
// through libvorbis and libogg still is, and the sound tests check the
// player's releases in the sanitizer build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool deviceReady = [] {
    kro::testSetPerformanceCounter(0);
    kro::testSetAudioOutput("null");
    return kro::initSoundDevice(reinterpret_cast<kro::HWND>(0x5A5A)) == 1;
  }();
  if (!deviceReady) __builtin_trap();
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_ogg_player_" + std::to_string(getpid()) + ".ogg")).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (written) {
    // The file's length picks the loop flag: its first byte is the capture pattern's.
    kro::playOgg(path.c_str(), static_cast<int32_t>(size & 1));
    // The feeder decodes the first block at once; the ring's silent half
    // (320 ms) plays before the decoder is asked for the next ones.
    for (int milliseconds = 0; kro::oggStreamOpen() && milliseconds < 400; milliseconds += 10) {
      kro::testStepVirtualClock(10);
      kro::testWaitForThreadsAsleep();
      kro::testWaitForSoundMixer();
    }
    kro::stopOggPlayer();
  }
  std::remove(path.c_str());
  return 0;
}
