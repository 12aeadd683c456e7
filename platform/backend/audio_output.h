// Where the sound mixer's output goes: SDL2 audio, a 44,100 Hz stereo 16-bit
// WAV file, or nothing, as KRO_AUDIO says (sdl, wav:PATH, null). Used by the
// DirectSound mixer thread only.
#pragma once

#include <cstdint>
#include <string>

namespace kro {

constexpr int kAudioRate = 44100;

// Opens the chosen output. Without KRO_AUDIO, SDL2 when it opens an audio
// device, else nothing with one notice; a choice that fails gets one notice and
// falls back to nothing. A WAV file gets its sizes when a signal or the display's loss ends the program.
void audioOutputOpen();
// Interleaved left/right frames.
void audioOutputWrite(const int16_t* frames, int count);
// Flushes and closes; a WAV file gets its header sizes here.
void audioOutputClose();

// The WAV file this run's sound went to (kept after the output closes); empty
// when the sound went to the sound card or nowhere.
std::string audioOutputFile();
// True when writing that file failed part way (a full disk): it holds the
// sound up to there. The failure is told once, as it happens.
bool audioOutputCutShort();

// Test control: the output the next audioOutputOpen uses in place of KRO_AUDIO
// (same forms); null returns to the environment's choice.
void audioOutputOverride(const char* choice);

}  // namespace kro
