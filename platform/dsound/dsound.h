// The DirectSound stand-in: the device, sample buffers and stream rings. A
// mixer thread reads every playing buffer at 44,100 frames per second of the
// platform clock and sends the sum to the audio backend (SDL2, a WAV file or
// nothing, see platform/backend/audio_output.h).
#pragma once

#include "platform/dsound/dsound_types.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kro {

class IDirectSound8;

// A mono or stereo 16-bit 44,100 Hz buffer. Every call may come from any thread.
class IDirectSoundBuffer {
 public:
  ULONG AddRef();
  ULONG Release();
  // IID_IDirectSoundBuffer8 gives this same buffer with one more reference.
  HRESULT QueryInterface(const IID& iid, void** object);
  // Two regions when the range crosses the buffer's end; DSBLOCK_ENTIREBUFFER
  // gives the whole buffer in region 1. The mixer does not read the buffer
  // until Unlock, so a lock is held briefly.
  HRESULT Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1, void** region2, DWORD* bytes2,
               DWORD flags);
  HRESULT Unlock(void* region1, DWORD bytes1, void* region2, DWORD bytes2);
  // Starts from the current position (DSBPLAY_LOOPING: round and round). A
  // one-shot buffer that played to its end stopped there with its position back
  // at 0, so Play plays it again from the start.
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  // Keeps the position where it stopped.
  HRESULT Stop();
  // -10000 (silent) .. 0 (full) hundredths of a decibel; anything else refused.
  HRESULT SetVolume(LONG volume);
  // Byte offsets: the play cursor follows the platform clock and never passes
  // what the mixer has read; the write cursor is one mixer chunk ahead of it.
  HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor);
  // Brings a lost buffer back, silent and at position 0. Fails while its device is gone.
  HRESULT Restore();

 protected:
  IDirectSoundBuffer() = default;
  ~IDirectSoundBuffer() = default;

 private:
  friend class IDirectSound8;
  friend struct SoundMixer;
  friend void testLoseSoundBuffer(IDirectSoundBuffer* buffer);

  // Position in frames at the clock's reading, with guard held.
  DWORD heardPosition() const;
  void markLost();

  std::atomic<ULONG> references{1};
  std::mutex guard;  // held from Lock to Unlock, and by the mixer while it reads
  std::atomic<std::thread::id> lockOwner{};
  IDirectSound8* device = nullptr;  // null once its device was released
  std::vector<uint8_t> data;
  DWORD flags = 0;
  DWORD frameBytes = 2;
  DWORD frames = 0;
  bool lost = false;
  bool playing = false;
  bool looping = false;
  LONG volume = 0;
  int32_t gain = 65536;  // amplitude in 1/65536
  DWORD position = 0;    // frame the mixer reads next (while stopped: where play resumes)
  // The mixer frame the clock stood at when Play started it: the first read is
  // of the first chunk that begins after it (see SoundMixer::mixBuffer).
  int64_t playFrame = 0;
  // Since Play: the mixer frame of the first read, the position it read from
  // and the frames read. started is false until the mixer's first read.
  bool started = false;
  int64_t startFrame = 0;
  DWORD startPosition = 0;
  int64_t framesRead = 0;
};

class IDirectSoundBuffer8 : public IDirectSoundBuffer {};

class IDirectSound8 {
 public:
  ULONG AddRef();
  // The last release marks the device's live buffers lost; their memory stays
  // valid until their own release.
  ULONG Release();
  HRESULT SetCooperativeLevel(HWND window, DWORD level);
  // Mono and stereo 16-bit PCM at 44,100 Hz, DSBSIZE_MIN..DSBSIZE_MAX bytes of
  // whole frames. The buffer starts silent, stopped, at full volume.
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, void* outer);

 private:
  friend HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** object, void* outer);
  IDirectSound8() = default;
  std::atomic<ULONG> references{1};
  std::atomic<DWORD> cooperativeLevel{0};
};

using LPDSENUMCALLBACKA = BOOL (*)(GUID* guid, const char* description, const char* module, void* context);

// Calls back for the primary driver (null GUID), then for the one output
// device, while the callback answers TRUE.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context);
// device: null or the enumerated device's GUID.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** object, void* outer);

}  // namespace kro
