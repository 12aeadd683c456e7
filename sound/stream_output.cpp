// The stream ring.
#include "sound/stream_output.h"

#include "platform/win32/threads.h"
#include "sound/sample_slots.h"
#include "sound/sound_device.h"

#include <algorithm>
#include <cstring>

namespace kro {

// Creates, silences, fills and releases the DirectSound buffer behind a StreamRing.
// createStreamBuffer drops any earlier buffer before making the new one, and streamWrite then
// follows the play cursor around it, carrying writePosition from call to call. With no buffer,
// streamWrite copies nothing but still advances the position.
HRESULT createStreamBuffer(StreamRing& ring, DWORD frames) {
  releaseStreamBuffer(ring);
  ring.writePosition = 0;
  if (soundDevice == nullptr) return DSERR_INVALIDCALL;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.nAvgBytesPerSec = 176400;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  DSBUFFERDESC description{};
  description.dwSize = sizeof(DSBUFFERDESC);
  description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STATIC;
  description.dwBufferBytes = 4 * frames;
  description.lpwfxFormat = &format;
  HRESULT result = soundDevice->CreateSoundBuffer(&description, &ring.buffer, nullptr);
  if (FAILED(result)) return result;
  void* region = nullptr;
  DWORD length = 0;
  result = ring.buffer->Lock(0, 0, &region, &length, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
  // The ring keeps its buffer on this path; openStreamRing releases it when creation fails.
  if (FAILED(result)) return result;
  std::memset(region, 0, length);
  return ring.buffer->Unlock(region, length, nullptr, 0);
}

void releaseStreamBuffer(StreamRing& ring) {
  if (ring.buffer != nullptr) ring.buffer->Release();
  // Null makes a repeated release do nothing and tells streamWrite there is no buffer.
  ring.buffer = nullptr;
}

int32_t streamWrite(StreamRing& ring, const uint8_t* source, int32_t n) {
  if (n < 0) return 0;
  IDirectSoundBuffer* const buffer = ring.buffer;
  const int32_t w = ring.writePosition;
  if (n != 0 && buffer != nullptr) {
    // Four blocks of room, so that about half the ring stays queued ahead.
    const int32_t wanted = std::min(4 * n, STREAM_RING_BYTES);
    while (true) {
      DWORD play = 0;
      if (FAILED(buffer->GetCurrentPosition(&play, nullptr))) break;
      const int32_t p = static_cast<int32_t>(play);
      // With w = 100000 and p = 20000 the room is 32896 bytes; equal positions count as a whole
      // free ring, not a full one.
      const int32_t room = w < p ? p - w : p - w + STREAM_RING_BYTES;
      if (room >= wanted) break;
      // Leaves writePosition where it was, unlike a failed lock.
      if (ring.stopRequest != nullptr && ring.stopRequest->load() != 0) return 0;
      Sleep(1);
    }
    void* region1 = nullptr;
    void* region2 = nullptr;
    DWORD length1 = 0;
    DWORD length2 = 0;
    HRESULT locked = buffer->Lock(static_cast<DWORD>(w), static_cast<DWORD>(n), &region1, &length1, &region2,
                                  &length2, 0);
    if (locked == DSERR_BUFFERLOST) {
      buffer->Restore();
      locked = buffer->Lock(static_cast<DWORD>(w), static_cast<DWORD>(n), &region1, &length1, &region2, &length2, 0);
    }
    if (SUCCEEDED(locked)) {
      copyBytes(region1, source, length1);
      // A write crossing the end comes back as two regions: w = 112000 and n = 2000 give 896
      // bytes, then 1104 from the start.
      if (region2 != nullptr) copyBytes(region2, source + length1, std::min<DWORD>(length2, n - length1));
      buffer->Unlock(region1, length1, region2, length2);
    }
  }
  const int64_t end = int64_t{w} + n;
  // Continuing that example, end = 114000 stores 1104 and returns 1; ending exactly at 112896
  // stores 0 and also returns 1.
  ring.writePosition = static_cast<int32_t>(end % STREAM_RING_BYTES);
  return static_cast<int32_t>(end / STREAM_RING_BYTES);
}

}  // namespace kro
