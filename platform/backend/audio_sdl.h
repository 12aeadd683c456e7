// SDL2 audio for the mixer's output: one queued 44,100 Hz stereo 16-bit device.
#pragma once

#include <cstdint>

namespace kro {

bool sdlAudioOpen();
void sdlAudioQueue(const int16_t* frames, int count);
void sdlAudioClose();

}  // namespace kro
