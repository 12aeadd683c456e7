// The program's DirectSound device: opened once by the demo main (or a scene
// script), used by the sample slots and the music players. Main thread only.
#pragma once

#include "platform/dsound/dsound.h"

#include <cstdint>

namespace kro {

extern IDirectSound8* soundDevice;  // null until openDirectSound succeeds and after closeDirectSound
extern int32_t soundDeviceState;    // 1 after a successful initSoundDevice, -1 after a failed one
extern int32_t soundPlayReady;      // 1 from the first successful initSoundDevice on
constexpr int32_t outputSampleRate = 44100;

// DirectSoundEnumerateA callback: counts the devices that have a GUID.
BOOL enumerateSoundDevice(GUID* guid, const char* description, const char* module, void* context);
// 1 when a device was enumerated, created and given the priority level; else 0.
int openDirectSound(HWND window);
void closeDirectSound();
// 1 or -1. On a device that is already open it keeps the device and the loaded
// samples and answers 1.
int initSoundDevice(HWND window);
// Releases every used sample slot, then the device.
void killSoundDevice();

}  // namespace kro
