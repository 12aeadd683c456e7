// The choice of audio output and the WAV and null outputs; SDL2 lives in audio_sdl.cpp.
#include "platform/backend/audio_output.h"

#include "platform/backend/audio_sdl.h"
#include "platform/backend/audio_wav.h"
#include "platform/backend/ending_signals.h"
#include "platform/crt/notice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace kro {

namespace {

// Sends the mixer's blocks to one of three outputs, picked at open time and kept in a single state
// behind one lock. Opening starts from Null and sets another kind only once that output has really
// opened, so writing and closing need only look at the kind. The ending hook takes the same lock,
// so it closes a WAV file between two blocks, and blocks that come later are dropped.
enum class AudioKind { Null, Wav, Sdl };

struct AudioOutput {
  std::mutex mutex;
  bool overridden = false;
  std::string overrideChoice;
  AudioKind kind = AudioKind::Null;
  WavOutput wav;
  std::string wavPath;  // the file opened, kept after it closes
  bool wavCutShort = false;  // a write failed: the file holds the sound up to there
};

AudioOutput& output() {
  static AudioOutput* const state = new AudioOutput;  // used by the mixer up to process end
  return *state;
}

// A signal that ends the program leaves a WAV file with its sizes right.
void closeWavOnSignal() {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.kind != AudioKind::Wav) return;
  out.wav.close();
  // With the kind back at Null, a later audioOutputWrite or audioOutputClose leaves the closed
  // file alone.
  out.kind = AudioKind::Null;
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
  out.wavPath.clear();
  out.wavCutShort = false;
  // The pointer may lead into overrideChoice; audioOutputOverride needs the same lock, so the text
  // cannot change during the open.
  const char* choice = out.overridden ? out.overrideChoice.c_str() : std::getenv("KRO_AUDIO");
  if (choice == nullptr) {
    if (sdlAudioOpen())
      out.kind = AudioKind::Sdl;
    else
      platformNotice("no audio device; no sound output");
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
  // A bare "wav:" has no path and falls through to the refusal below.
  if (std::strncmp(choice, "wav:", 4) == 0 && choice[4] != '\0') {
    if (out.wav.open(choice + 4)) {
      out.kind = AudioKind::Wav;
      out.wavPath = choice + 4;
      // Adding the hook again on a later open has no effect while it is still listed. It runs
      // without the list's lock held, so taking the output's lock there cannot deadlock with this
      // call.
      atEndingSignal(closeWavOnSignal);
    } else {
      notice(choice, "could not be written");
    }
    return;
  }
  notice(choice, "refused (sdl, wav:PATH or null)");
}

void audioOutputWrite(const int16_t* frames, int count) {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.kind == AudioKind::Sdl) {
    sdlAudioQueue(frames, count);
  } else if (out.kind == AudioKind::Wav && !out.wavCutShort) {
    // Little-endian host: the frames are already in file order.
    out.wav.write(frames, count);
    if (out.wav.writeError() != 0) {
      // Later blocks skip the write, so the notice comes once per open; the kind stays Wav so that
      // audioOutputClose still closes the file.
      out.wavCutShort = true;
      char line[600];
      std::snprintf(line, sizeof line, "KRO_AUDIO=wav:%s cannot be written any more (%s); the sound stops there",
                    out.wavPath.c_str(), std::strerror(out.wav.writeError()));
      platformNotice(line);
    }
  }
}

void audioOutputClose() {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.kind == AudioKind::Sdl) sdlAudioClose();
  if (out.kind == AudioKind::Wav) out.wav.close();
  // The path and the cut-short flag stay until the next open, so both can be asked for after
  // closing.
  out.kind = AudioKind::Null;
}

std::string audioOutputFile() {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  return out.wavPath;
}

bool audioOutputCutShort() {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  return out.wavCutShort;
}

void audioOutputOverride(const char* choice) {
  AudioOutput& out = output();
  std::lock_guard<std::mutex> lock(out.mutex);
  // A separate flag keeps an empty override, which is refused, apart from no override.
  out.overridden = choice != nullptr;
  out.overrideChoice = choice != nullptr ? choice : "";
}

}  // namespace kro
