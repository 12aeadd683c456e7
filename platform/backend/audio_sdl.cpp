// SDL2 audio output fed by queueing: the mixer thread keeps its own pace on the
// platform clock, SDL plays what was queued.
#include "platform/backend/audio_sdl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <vector>

namespace kro {

namespace {

SDL_AudioDeviceID audioDevice = 0;

// Silence queued ahead at the start so that the mixer's waking jitter never
// leaves the device without data.
constexpr int kLeadFrames = 2048;

// ALSA's error reporter prints its own lines on stderr ("ALSA lib ...") for
// every card and plugin it fails to find, and SDL's probing of a machine
// without a sound card meets eight of them. The caller tells a failed open in
// one notice, so the probe runs with the reporter silenced. The library is
// reached by name (the same instance SDL uses), so nothing links to it.
class QuietAlsa {
 public:
  using Reporter = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
  using SetReporter = int (*)(Reporter);

  QuietAlsa() {
    library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) setReporter = reinterpret_cast<SetReporter>(dlsym(library, "snd_lib_error_set_handler"));
    if (setReporter != nullptr) setReporter(drop);
  }
  ~QuietAlsa() {
    if (setReporter != nullptr) setReporter(nullptr);  // ALSA's own reporter again
    if (library != nullptr) dlclose(library);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  static void drop(const char*, int, const char*, int, const char*, ...) {}

  void* library = nullptr;
  SetReporter setReporter = nullptr;
};

}  // namespace

bool sdlAudioOpen() {
  // SDL turns SIGINT and SIGTERM into a quit event, which only the window's
  // event loop reads: without a window such a signal would be swallowed and
  // the process would run on, so it keeps the signals' default action.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audioDevice == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const std::vector<int16_t> lead(2 * kLeadFrames, 0);
  SDL_QueueAudio(audioDevice, lead.data(), static_cast<Uint32>(lead.size() * sizeof(int16_t)));
  SDL_PauseAudioDevice(audioDevice, 0);
  return true;
}

void sdlAudioQueue(const int16_t* frames, int count) {
  if (audioDevice != 0) SDL_QueueAudio(audioDevice, frames, static_cast<Uint32>(count) * 4);
}

void sdlAudioClose() {
  if (audioDevice == 0) return;
  SDL_CloseAudioDevice(audioDevice);
  audioDevice = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace kro
