// The two worker threads of a music player: a producer thread that makes the
// next block when asked, and a feeder thread that writes each block into the
// player's ring behind the play cursor. They hand the block over through two
// words polled with 1 ms sleeps; a stop word and an exit counter end them.
#pragma once

#include "platform/win32/win32_types.h"
#include "sound/stream_output.h"

#include <atomic>
#include <cstdint>

namespace kro {

// How long a stop waits for the threads, in 1 ms sleeps: each ends within one
// of its sleeps unless a block takes seconds to make (a loaded machine, a
// stream that is slow to decode).
constexpr int32_t kStreamStopWaitMs = 5000;

struct StreamThreads {
  // Fills the player's block with the next frames (at most one block) and
  // returns it; runs on the producer thread (and for the first block on the feeder).
  const uint8_t* (*produce)(int32_t frames) = nullptr;
  int32_t blockFrames = 0;
  StreamRing ring;
  // The producer fills the block and sets blockReady (release); the feeder
  // writes it out and sets produceWanted (release). One writer each way.
  std::atomic<int32_t> blockReady{0};
  std::atomic<int32_t> produceWanted{0};
  std::atomic<int32_t> stopRequest{0};
  std::atomic<int32_t> exitCounter{0};
  HANDLE feederThread = nullptr;
  HANDLE producerThread = nullptr;
  const uint8_t* block = nullptr;  // the last block produced
  int32_t stopWaitMs = kStreamStopWaitMs;  // a test shortens it
};

// Makes the ring (28,224 frames) on soundDevice; false, with no ring, when it
// cannot be made (no device).
bool openStreamRing(StreamThreads& threads);
// Starts both threads at the highest priority over an open ring.
void startStreamThreads(StreamThreads& threads);
// Stops the ring, asks both threads to stop and waits for them to end (a few
// seconds at most), then releases the ring: true. False, with a notice, when a
// thread is still running after the wait: it may still use the ring, this
// record and whatever produce works on, so all of them stay as they are; a
// later stop waits for it again.
bool stopStreamThreads(StreamThreads& threads);

}  // namespace kro
