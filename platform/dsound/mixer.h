// The DirectSound mixer: the live buffers of every device and the thread that
// reads the playing ones at 44,100 frames per second of the platform clock and
// sends their sum to the audio output. Internal to platform/dsound/.
#pragma once

#include "platform/dsound/dsound.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kro {

// Frames the mixer reads at once (10 ms): the distance between the play and
// write cursors, and how far the mixer reads ahead of the clock.
constexpr DWORD kMixChunkFrames = 441;

struct SoundMixer {
  // The first device starts the thread and opens the output; the last one's
  // release stops both.
  void attachDevice();
  // Marks the device's buffers lost and forgets them.
  void detachDevice(const IDirectSound8* device);
  void addBuffer(IDirectSoundBuffer* buffer);
  void removeBuffer(const IDirectSoundBuffer* buffer);
  // Process end: stops the thread and closes the output, whatever devices live.
  void shutdown();

  // The mixer frame the platform clock has reached.
  int64_t clockFrame() const;
  // Blocks until the mixer has read past the clock's frame; false after a few
  // seconds. On the virtual clock whoever steps it calls this next, which is
  // what wakes the mixer to read up to the new time.
  bool waitUntilCaughtUp();

 private:
  void start();
  void stop();
  void run();
  void mixChunk(int16_t* out);
  static void mixBuffer(IDirectSoundBuffer& buffer, int32_t* sum, int64_t chunkStart);

  std::mutex lifecycle;  // device count, thread start and stop
  int devices = 0;
  std::thread thread;

  std::mutex listGuard;  // the buffer list; taken before a buffer's guard
  std::vector<IDirectSoundBuffer*> buffers;

  std::mutex wakeGuard;
  std::condition_variable wake;      // the mixer's: a step of the clock, or stop
  std::condition_variable caughtUp;  // the waiters': a chunk read, or stop
  bool stopping = false;

  std::atomic<int64_t> anchorTicks{0};  // clock reading at mixer frame 0
  std::atomic<int64_t> readFrames{0};   // frames mixed so far
};

SoundMixer& soundMixer();

}  // namespace kro
