// The producer and feeder threads of the music players.
#include "sound/stream_threads.h"

#include "platform/crt/notice.h"
#include "platform/win32/threads.h"

#include <cstdio>

namespace kro {

namespace {

constexpr DWORD kSilentLeadBytes = STREAM_RING_BYTES / 2;  // the first half ring plays silence

bool stopping(const StreamThreads& threads) { return threads.stopRequest.load() != 0; }

bool threadEnded(HANDLE thread) { return thread == nullptr || TerminateThread(thread, 0) != FALSE; }

DWORD feederThread(LPVOID parameter) {
  StreamThreads& threads = *static_cast<StreamThreads*>(parameter);
  threads.block = threads.produce(threads.blockFrames);
  if (!stopping(threads)) threads.ring.buffer->Play(0, 0, DSBPLAY_LOOPING);
  threads.ring.writePosition = 0;
  // Wait for the silent first half ring to play (sleeping: the ring may never play).
  while (!stopping(threads)) {
    DWORD play = 0;
    if (FAILED(threads.ring.buffer->GetCurrentPosition(&play, nullptr)) || play >= kSilentLeadBytes) break;
    Sleep(1);
  }
  threads.blockReady.store(1, std::memory_order_release);
  while (!stopping(threads)) {
    while (threads.blockReady.load(std::memory_order_acquire) != 1 && !stopping(threads)) Sleep(1);
    if (stopping(threads)) break;
    streamWrite(threads.ring, threads.block, 4 * threads.blockFrames);
    threads.blockReady.store(0);
    threads.produceWanted.store(1, std::memory_order_release);
    Sleep(70);
  }
  ++threads.exitCounter;
  return 0;
}

DWORD producerThread(LPVOID parameter) {
  StreamThreads& threads = *static_cast<StreamThreads*>(parameter);
  while (!stopping(threads)) {
    if (threads.produceWanted.load(std::memory_order_acquire) == 1) {
      threads.block = threads.produce(threads.blockFrames);
      threads.produceWanted.store(0);
      threads.blockReady.store(1, std::memory_order_release);
    }
    Sleep(1);
  }
  ++threads.exitCounter;
  return 0;
}

}  // namespace

bool openStreamRing(StreamThreads& threads) {
  threads.ring.stopRequest = &threads.stopRequest;
  if (SUCCEEDED(createStreamBuffer(threads.ring, kStreamRingFrames))) return true;
  releaseStreamBuffer(threads.ring);
  return false;
}

void startStreamThreads(StreamThreads& threads) {
  threads.stopRequest = 0;
  threads.exitCounter = 0;
  threads.blockReady = 0;
  threads.produceWanted = 0;
  threads.feederThread = CreateThread(nullptr, 0, feederThread, &threads, 0, nullptr);
  SetThreadPriority(threads.feederThread, THREAD_PRIORITY_HIGHEST);
  threads.producerThread = CreateThread(nullptr, 0, producerThread, &threads, 0, nullptr);
  SetThreadPriority(threads.producerThread, THREAD_PRIORITY_HIGHEST);
}

bool stopStreamThreads(StreamThreads& threads) {
  // The ring stops first: while the threads wind down (the main thread's
  // sleeps move a virtual clock on) it must not replay what it held.
  if (threads.ring.buffer != nullptr) threads.ring.buffer->Stop();
  if (threads.feederThread != nullptr || threads.producerThread != nullptr) {
    threads.stopRequest = 1;
    const int32_t running = (threads.feederThread != nullptr) + (threads.producerThread != nullptr);
    for (int32_t waited = 0; threads.exitCounter.load() < running && waited < threads.stopWaitMs; ++waited) Sleep(1);
    // TerminateThread cannot end a thread: it waits for one that has counted
    // itself out to return, so it is asked only about threads that have.
    if (threads.exitCounter.load() < running || !threadEnded(threads.feederThread) ||
        !threadEnded(threads.producerThread)) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the music threads still run %.1f s after the stop; the memory they use is not freed",
                    threads.stopWaitMs / 1000.0);
      platformNotice(text);
      return false;
    }
    threads.feederThread = nullptr;
    threads.producerThread = nullptr;
  }
  releaseStreamBuffer(threads.ring);  // a feeder that started it just before the stop is gone now
  return true;
}

}  // namespace kro
