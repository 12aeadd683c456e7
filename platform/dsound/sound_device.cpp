// DirectSound enumeration, the device object and buffer creation.
#include "platform/dsound/dsound.h"
#include "platform/dsound/mixer.h"
#include "platform/backend/audio_output.h"
#include "platform/testing.h"

#include <new>

namespace kro {

namespace {

// The one output device's identifier (our own).
constexpr GUID kMixerDeviceGuid = {0x4B524F53, 0x4D49, 0x5845, {0x52, 0x00, 0x44, 0x53, 0x4F, 0x55, 0x4E, 0x44}};

std::atomic<bool> deviceMissing{false};

// The derived fields must agree with the basic ones: stereo needs a block of 4 bytes and 176400
// bytes a second, mono 2 and 88200. A different rate, depth or tag is refused rather than
// converted.
bool acceptedFormat(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM || format.wBitsPerSample != 16) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.nSamplesPerSec != 44100 || format.nBlockAlign != 2 * format.nChannels) return false;
  return format.nAvgBytesPerSec == format.nSamplesPerSec * format.nBlockAlign;
}

}  // namespace

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context) {
  if (callback == nullptr) return DSERR_INVALIDPARAM;
  if (deviceMissing) return DS_OK;
  // A callback that returns FALSE ends the enumeration early, which still counts as success.
  if (!callback(nullptr, "Primary sound driver", "", context)) return DS_OK;
  // The callback gets a pointer to this local copy, so it cannot change the constant and must copy
  // the identifier to keep it after this call.
  GUID device = kMixerDeviceGuid;
  callback(&device, "Platform mixer", "kro", context);
  return DS_OK;
}

HRESULT DirectSoundCreate8(const GUID* deviceGuid, IDirectSound8** object, void* outer) {
  if (object == nullptr || outer != nullptr) return DSERR_INVALIDPARAM;
  *object = nullptr;
  // A null identifier asks for the default device, which here is the same mixer device.
  if (deviceMissing || (deviceGuid != nullptr && *deviceGuid != kMixerDeviceGuid)) return DSERR_NODRIVER;
  IDirectSound8* device = new (std::nothrow) IDirectSound8;
  if (device == nullptr) return DSERR_OUTOFMEMORY;
  // Each device made here attaches once and its last Release detaches once, so this comes after
  // the allocation that may fail.
  soundMixer().attachDevice();
  *object = device;
  return DS_OK;
}

ULONG IDirectSound8::AddRef() { return ++references; }

ULONG IDirectSound8::Release() {
  const ULONG left = --references;
  if (left != 0) return left;
  // The mixer is handed this pointer, so it has to let go while the object still exists; no member
  // may be touched after the delete.
  soundMixer().detachDevice(this);
  delete this;
  return 0;
}

HRESULT IDirectSound8::SetCooperativeLevel(HWND window, DWORD level) {
  if (window == nullptr || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  cooperativeLevel = level;
  return DS_OK;
}

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                                         void* outer) {
  if (buffer == nullptr) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (description == nullptr || outer != nullptr || description->dwSize != sizeof(DSBUFFERDESC))
    return DSERR_INVALIDPARAM;
  if ((description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0 || description->lpwfxFormat == nullptr)
    return DSERR_INVALIDPARAM;
  const WAVEFORMATEX& format = *description->lpwfxFormat;
  if (!acceptedFormat(format)) return DSERR_BADFORMAT;
  const DWORD bytes = description->dwBufferBytes;
  // The size must be whole frames: 4096 stereo bytes make 1024 frames, while 4098 leave half a
  // frame over and are refused.
  if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX || bytes % format.nBlockAlign != 0) return DSERR_INVALIDPARAM;

  IDirectSoundBuffer8* made = new (std::nothrow) IDirectSoundBuffer8;
  if (made == nullptr) return DSERR_OUTOFMEMORY;
  made->device = this;
  made->flags = description->dwFlags;
  made->frameBytes = format.nBlockAlign;
  made->frames = bytes / format.nBlockAlign;
  // The mixer's list grows too: a buffer it could not take is not made.
  try {
    // Zeros are silence in 16-bit PCM. The buffer is filled in completely before addBuffer, since
    // the mixer knows of it from then on.
    made->data.assign(bytes, 0);
    soundMixer().addBuffer(made);
  } catch (const std::bad_alloc&) {
    delete made;
    return DSERR_OUTOFMEMORY;
  }
  *buffer = made;
  return DS_OK;
}

void testSetSoundDeviceMissing(bool missing) { deviceMissing = missing; }

void testLoseSoundBuffer(IDirectSoundBuffer* buffer) {
  std::lock_guard<std::mutex> hold(buffer->guard);
  buffer->markLost();
}

void testSetAudioOutput(const char* choice) { audioOutputOverride(choice); }

bool testWaitForSoundMixer() { return soundMixer().waitUntilCaughtUp(); }

}  // namespace kro
