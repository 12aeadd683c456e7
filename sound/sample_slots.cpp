// Sample slots and their buffers.
#include "sound/sample_slots.h"

#include "sound/sound_device.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kro {

// Hands out a fixed table of sound slots, tying each claimed slot to a heap record and a
// DirectSound buffer of its own. Creation needs an open device and takes the lowest free slot; the
// record's methods then work on that buffer. Both ways to release a sample, and a creation that
// fails halfway, go through freeSlot, which clears the slot's flag and pointer together.
int32_t sampleSlotUsed[kSampleSlotCount] = {};
SoundSample* sampleSlotRecord[kSampleSlotCount] = {};

namespace {

// Also takes a half-built record: an interface that was never obtained is still null and is
// skipped. The two pointers each hold a reference, so both are released.
void freeSlot(SoundSample* sample) {
  const int32_t slot = sample->slot;
  sampleSlotUsed[slot] = 0;
  sampleSlotRecord[slot] = nullptr;
  if (sample->buffer8 != nullptr) sample->buffer8->Release();
  if (sample->buffer != nullptr) sample->buffer->Release();
  delete sample;
}

}  // namespace

// memcpy must not be given null pointers even for zero bytes, hence the test.
void copyBytes(void* destination, const void* source, size_t n) {
  if (n != 0) std::memcpy(destination, source, n);
}

SoundSample* createSoundSample(DWORD byteSize) {
  if (soundDevice == nullptr) return nullptr;
  const int32_t* freeFlag = std::find_if(sampleSlotUsed, sampleSlotUsed + kSampleSlotCount,
                                         [](int32_t used) { return used != 1; });
  if (freeFlag == sampleSlotUsed + kSampleSlotCount) return nullptr;
  SoundSample* sample = new (std::nothrow) SoundSample;
  if (sample == nullptr) return nullptr;
  sample->slot = static_cast<int32_t>(freeFlag - sampleSlotUsed);
  // Claimed before the buffer exists, so that freeSlot can undo everything if a later step fails.
  sampleSlotUsed[sample->slot] = 1;
  sampleSlotRecord[sample->slot] = sample;

  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = outputSampleRate;
  // 44,100 frames of 2 bytes make 88,200 bytes a second.
  format.nAvgBytesPerSec = 2 * outputSampleRate;
  format.nBlockAlign = 2;
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  DSBUFFERDESC description{};
  description.dwSize = sizeof(DSBUFFERDESC);
  // Without DSBCAPS_CTRLVOLUME the buffer would refuse setVolume.
  description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC;
  description.dwBufferBytes = byteSize;
  description.lpwfxFormat = &format;
  void* version8 = nullptr;
  if (FAILED(soundDevice->CreateSoundBuffer(&description, &sample->buffer, nullptr)) ||
      FAILED(sample->buffer->QueryInterface(IID_IDirectSoundBuffer8, &version8))) {
    freeSlot(sample);
    return nullptr;
  }
  sample->buffer8 = static_cast<IDirectSoundBuffer8*>(version8);
  return sample;
}

void SoundSample::fill(const void* bytes, DWORD byteCount) {
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD length1 = 0;
  DWORD length2 = 0;
  if (FAILED(buffer8->Lock(0, byteCount, &region1, &length1, &region2, &length2, 0))) return;
  copyBytes(region1, bytes, length1);
  buffer8->Unlock(region1, byteCount, nullptr, 0);
}

void SoundSample::play(int loop) {
  if (soundPlayReady != 1) return;
  buffer8->Stop();
  buffer8->Play(0, 0, loop != 0 ? DSBPLAY_LOOPING : 0);
}

void SoundSample::stop() { buffer8->Stop(); }

void SoundSample::setVolume(float v) {
  // For example, 0.5 gives -5000, which is -50 dB.
  const float volume = (1.0f - v) * -10000.0f;
  // Values far outside 0..1 (or not a number) are refused by SetVolume like
  // any other out-of-range volume; only the conversion must stay defined.
  const bool representable = volume > -2.0e9f && volume < 2.0e9f;
  buffer8->SetVolume(representable ? static_cast<LONG>(volume) : DSBVOLUME_MIN - 1);
}

// The record deletes itself here, so the caller's pointer is dead afterwards.
void SoundSample::release() { freeSlot(this); }

void releaseSoundSample(SoundSample* sample) {
  if (sample != nullptr) freeSlot(sample);
}

}  // namespace kro
