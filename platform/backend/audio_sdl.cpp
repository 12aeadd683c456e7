// SDL2 audio output fed by queueing: the mixer thread keeps its own pace on the
// platform clock, SDL plays what was queued.
#include "platform/backend/audio_sdl.h"

#include <SDL.h>

#include <vector>

namespace kro {

namespace {

SDL_AudioDeviceID audioDevice = 0;

// Silence queued ahead at the start so that the mixer's waking jitter never
// leaves the device without data.
constexpr int kLeadFrames = 2048;

}  // namespace

bool sdlAudioOpen() {
  // SDL turns SIGINT and SIGTERM into a quit event, which only the window's
  // event loop reads: without a window such a signal would be swallowed and
  // the process would run on, so it keeps the signals' default action.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
