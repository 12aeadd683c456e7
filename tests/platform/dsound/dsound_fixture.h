// Shared set-up of the DirectSound tests: a device on the virtual clock whose
// mix goes to a WAV file, and a reader for that file.
#pragma once

#include "platform/platform.h"
#include "platform/testing.h"
#include "tests/platform/dsound/wav_recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kro {

// A buffer description for one of the engine's two formats.
struct BufferFormat {
  WAVEFORMATEX wave{};
  DSBUFFERDESC description{};
  BufferFormat(int channels, DWORD flags, DWORD bytes);
};

class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Releases the device: the WAV file is complete afterwards.
  WavRecording finish();
  IDirectSoundBuffer* makeBuffer(int channels, DWORD flags, DWORD bytes);
  void fill(IDirectSoundBuffer* buffer, int16_t value);
  // Steps the virtual clock and lets the mixer catch up.
  void advance(int milliseconds);

  std::string wavPath;
  IDirectSound8* device = nullptr;
  std::vector<IDirectSoundBuffer*> buffers;
};

}  // namespace kro
