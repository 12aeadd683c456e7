// The 512 sample slots: short mono 16-bit 44,100 Hz sounds that scene scripts
// load and trigger, each in its own DirectSound buffer. Main thread only.
#pragma once

#include "platform/dsound/dsound.h"

#include <cstddef>
#include <cstdint>

namespace kro {

constexpr int kSampleSlotCount = 512;

struct SoundSample {
  int32_t slot = -1;
  IDirectSoundBuffer* buffer = nullptr;    // as created
  IDirectSoundBuffer8* buffer8 = nullptr;  // every later call goes through this one

  // Copies bytes into the buffer from its start.
  void fill(const void* bytes, DWORD byteCount);
  // Stop, then Play (looping when loop is non-zero) from where it stands; only
  // once the device was ready.
  void play(int loop);
  void stop();
  // 1.0 full, 0.0 silent: (1 - v) x -10000 hundredths of a decibel.
  void setVolume(float v);
  // Releases the buffers, frees the slot and deletes the record.
  void release();
};

extern int32_t sampleSlotUsed[kSampleSlotCount];
extern SoundSample* sampleSlotRecord[kSampleSlotCount];

// The lowest free slot with a silent buffer of byteSize bytes. Null (the slot
// free again) when there is no device, no free slot or the buffer cannot be made.
SoundSample* createSoundSample(DWORD byteSize);
void releaseSoundSample(SoundSample* sample);
void copyBytes(void* destination, const void* source, size_t n);

}  // namespace kro
