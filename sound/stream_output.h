// Stream output: a looping stereo 16-bit 44,100 Hz DirectSound buffer used as
// a ring, and writing blocks into it behind the play cursor. Each music player
// owns its ring; only that player's feeder thread writes through it.
#pragma once

#include "platform/dsound/dsound.h"

#include <atomic>
#include <cstdint>

namespace kro {

// The ring's size in bytes: 28,224 frames, 640 ms. The wrap arithmetic of
// streamWrite uses it whatever size the ring was made with.
constexpr int32_t STREAM_RING_BYTES = 112896;
constexpr DWORD kStreamRingFrames = 28224;

struct StreamRing {
  IDirectSoundBuffer* buffer = nullptr;
  int32_t writePosition = 0;  // byte where the next write starts
  // When set, a wait for room gives up and the block is not written (the
  // owning player is stopping).
  const std::atomic<int32_t>* stopRequest = nullptr;
};

// Makes (or remakes) the ring's buffer on soundDevice, silent, with the write
// position at 0. The result of the final Unlock, or the failure on the way.
HRESULT createStreamBuffer(StreamRing& ring, DWORD frames);
// Releases the ring's buffer.
void releaseStreamBuffer(StreamRing& ring);

// Waits (1 ms sleeps) until four times n bytes (at most the whole ring) are
// free behind the play cursor, then writes n bytes at the write position,
// restoring a lost buffer once. The position advances even when the write
// fails, to stay in step with the play cursor. Returns 1 when the write
// wrapped, else 0.
int32_t streamWrite(StreamRing& ring, const uint8_t* source, int32_t n);

}  // namespace kro
