// The choice of audio output and the WAV and null outputs; SDL2 lives in audio_sdl.cpp.
#include "platform/backend/audio_output.h"

#include "platform/backend/audio_sdl.h"
#include "platform/backend/environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace kro {

namespace {

enum class AudioKind { Null, Wav, Sdl };

struct AudioOutput {
  std::mutex mutex;
  bool overridden = false;
  std::string overrideChoice;
  AudioKind kind = AudioKind::Null;
  std::FILE* wav = nullptr;
  uint64_t wavDataBytes = 0;
};

AudioOutput& output() {
  static AudioOutput* const state = new AudioOutput;  // used by the mixer up to process end
  return *state;
}

void putLittle(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 44-byte header of a 44,100 Hz stereo 16-bit PCM file holding dataBytes.
void wavHeader(uint8_t* header, uint32_t dataBytes) {
  std::memcpy(header, "RIFF", 4);
  putLittle(header + 4, 36 + dataBytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  putLittle(header + 16, 16, 4);
  putLittle(header + 20, 1, 2);
  putLittle(header + 22, 2, 2);
  putLittle(header + 24, kAudioRate, 4);
  putLittle(header + 28, kAudioRate * 4, 4);
  putLittle(header + 32, 4, 2);
  putLittle(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  putLittle(header + 40, dataBytes, 4);
}

bool openWav(AudioOutput& out, const char* path) {
  out.wav = std::fopen(path, "wb");
  if (out.wav == nullptr) return false;
  uint8_t header[44];
  wavHeader(header, 0);
  out.wavDataBytes = 0;
  return std::fwrite(header, 1, sizeof header, out.wav) == sizeof header;
}

void closeWav(AudioOutput& out) {
  // A RIFF size is 32 bits: a longer recording keeps its data, its sizes say the most they can.
  const uint64_t limit = 0xFFFFFFFFu - 36u;
  const uint32_t dataBytes = static_cast<uint32_t>(out.wavDataBytes < limit ? out.wavDataBytes : limit);
  uint8_t header[44];
  wavHeader(header, dataBytes);
  if (std::fseek(out.wav, 0, SEEK_SET) == 0) std::fwrite(header, 1, sizeof header, out.wav);
  std::fclose(out.wav);
  out.wav = nullptr;
}

void notice(const char* choice, const char* why) {
  char line[600];
  std::snprintf(line, sizeof line, "KRO_AUDIO=%s %s; no sound output", choice, why);
  platformNotice(line);
}

}  // namespace

void audioOutputOpen() {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  out.kind = AudioKind::Null;
  const char* choice = out.overridden ? out.overrideChoice.c_str() : std::getenv("KRO_AUDIO");
  if (choice == nullptr) {
    if (sdlAudioOpen()) out.kind = AudioKind::Sdl;
    return;
  }
  if (std::strcmp(choice, "null") == 0) return;
  if (std::strcmp(choice, "sdl") == 0) {
    if (sdlAudioOpen())
      out.kind = AudioKind::Sdl;
    else
      notice(choice, "could not open an SDL audio device");
    return;
  }
  if (std::strncmp(choice, "wav:", 4) == 0 && choice[4] != '\0') {
    if (openWav(out, choice + 4))
      out.kind = AudioKind::Wav;
    else
      notice(choice, "could not be written");
    return;
  }
  notice(choice, "refused (sdl, wav:PATH or null)");
}

void audioOutputWrite(const int16_t* frames, int count) {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.kind == AudioKind::Sdl) {
    sdlAudioQueue(frames, count);
  } else if (out.kind == AudioKind::Wav) {
    // Little-endian host: the frames are already in file order.
    out.wavDataBytes += std::fwrite(frames, 4, static_cast<size_t>(count), out.wav) * 4;
  }
}

void audioOutputClose() {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.kind == AudioKind::Sdl) sdlAudioClose();
  if (out.kind == AudioKind::Wav) closeWav(out);
  out.kind = AudioKind::Null;
}

void audioOutputOverride(const char* choice) {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  out.overridden = choice != nullptr;
  out.overrideChoice = choice != nullptr ? choice : "";
}

}  // namespace kro
