// Opening and closing the DirectSound device.
#include "sound/sound_device.h"

#include "sound/sample_slots.h"

namespace kro {

IDirectSound8* soundDevice = nullptr;
int32_t soundDeviceState = 0;
int32_t soundPlayReady = 0;

namespace {

int32_t soundDeviceCount = 0;

}  // namespace

BOOL enumerateSoundDevice(GUID* guid, const char*, const char*, void*) {
  // The primary driver comes without a GUID and is not a device of its own.
  if (guid != nullptr) ++soundDeviceCount;
  return TRUE;
}

int openDirectSound(HWND window) {
  soundDeviceCount = 0;
  DirectSoundEnumerateA(enumerateSoundDevice, nullptr);
  if (soundDeviceCount < 1) return 0;
  if (FAILED(DirectSoundCreate8(nullptr, &soundDevice, nullptr))) return 0;
  return SUCCEEDED(soundDevice->SetCooperativeLevel(window, DSSCL_PRIORITY)) ? 1 : 0;
}

void closeDirectSound() {
  if (soundDevice == nullptr) return;
  soundDevice->Release();
  soundDevice = nullptr;
}

int initSoundDevice(HWND window) {
  if (soundDevice != nullptr) return 1;
  for (int32_t& used : sampleSlotUsed) used = 0;
  if (openDirectSound(window) == 1) {
    soundDeviceState = 1;
    soundPlayReady = 1;
    return 1;
  }
  // A device made before the cooperative level failed is not kept.
  closeDirectSound();
  soundDeviceState = -1;
  return -1;
}

void killSoundDevice() {
  for (int slot = 0; slot < kSampleSlotCount; ++slot)
    if (sampleSlotUsed[slot] == 1) releaseSoundSample(sampleSlotRecord[slot]);
  closeDirectSound();
}

}  // namespace kro
