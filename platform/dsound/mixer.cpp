// The mixer thread and the list of live buffers.
#include "platform/dsound/mixer.h"

#include "platform/backend/audio_output.h"
#include "platform/backend/clock.h"
#include "platform/crt/exit_hooks.h"

#include <algorithm>
#include <chrono>

namespace kro {

namespace {

int64_t ticksOfFrame(int64_t frame) { return (frame * kClockFrequency + kAudioRate - 1) / kAudioRate; }

void shutdownAtExit() { soundMixer().shutdown(); }

}  // namespace

SoundMixer& soundMixer() {
  static SoundMixer* const mixer = new SoundMixer;  // buffers may outlive every static
  return *mixer;
}

int64_t SoundMixer::clockFrame() const {
  return (clockTicks() - anchorTicks.load()) * kAudioRate / kClockFrequency;
}

void SoundMixer::attachDevice() {
  std::lock_guard<std::mutex> lock(lifecycle);
  if (devices++ == 0) start();
}

void SoundMixer::detachDevice(const IDirectSound8* device) {
  {
    std::lock_guard<std::mutex> lock(listGuard);
    for (IDirectSoundBuffer* buffer : buffers) {
      if (buffer->device != device) continue;
      std::lock_guard<std::mutex> hold(buffer->guard);
      buffer->markLost();
      buffer->device = nullptr;
    }
    buffers.erase(std::remove_if(buffers.begin(), buffers.end(),
                                 [](const IDirectSoundBuffer* buffer) { return buffer->device == nullptr; }),
                  buffers.end());
  }
  std::lock_guard<std::mutex> lock(lifecycle);
  if (devices > 0 && --devices == 0) stop();
}

void SoundMixer::addBuffer(IDirectSoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(listGuard);
  buffers.push_back(buffer);
}

void SoundMixer::removeBuffer(const IDirectSoundBuffer* buffer) {
  std::lock_guard<std::mutex> lock(listGuard);
  buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
}

void SoundMixer::shutdown() {
  std::lock_guard<std::mutex> lock(lifecycle);
  stop();
}

bool SoundMixer::waitUntilCaughtUp() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::unique_lock<std::mutex> lock(wakeGuard);
  // The caller may just have stepped the virtual clock: the mixer looks again
  // now. It waits under this lock, so the call cannot come between its look
  // at the clock and its wait.
  wake.notify_all();
  while (readFrames.load() <= clockFrame()) {
    if (stopping || !thread.joinable()) return false;
    if (caughtUp.wait_until(lock, giveUp) == std::cv_status::timeout) return readFrames.load() > clockFrame();
  }
  return true;
}

void SoundMixer::start() {
  audioOutputOpen();
  anchorTicks = clockTicks();
  readFrames = 0;
  {
    std::lock_guard<std::mutex> lock(wakeGuard);
    stopping = false;
  }
  thread = std::thread([this] { run(); });
  atPlatformExit(shutdownAtExit);
}

void SoundMixer::stop() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(wakeGuard);
    stopping = true;
  }
  wake.notify_all();
  caughtUp.notify_all();
  thread.join();
  audioOutputClose();
}

void SoundMixer::run() {
  int16_t block[2 * kMixChunkFrames];
  while (true) {
    {
      std::unique_lock<std::mutex> lock(wakeGuard);
      if (stopping) return;
      // Chunk k is read when the clock reaches its first frame, one chunk
      // ahead of what is heard.
      const int64_t due = anchorTicks.load() + ticksOfFrame(readFrames.load());
      const int64_t now = clockTicks();
      if (now < due) {
        // The virtual clock moves only in steps, and whoever steps it then
        // waits for the mixer (waitUntilCaughtUp), which wakes it at once. The
        // nap is for a step that nobody waits on.
        const int64_t nap = clockIsVirtual() ? 5000 : std::min<int64_t>(due - now, 5000);
        wake.wait_for(lock, std::chrono::microseconds(nap));
        continue;
      }
    }
    mixChunk(block);
    audioOutputWrite(block, kMixChunkFrames);
    readFrames += kMixChunkFrames;
    // Taken so that no waiter is between its look at readFrames and its wait.
    { std::lock_guard<std::mutex> lock(wakeGuard); }
    caughtUp.notify_all();
  }
}

void SoundMixer::mixChunk(int16_t* out) {
  int32_t sum[2 * kMixChunkFrames] = {};
  {
    std::lock_guard<std::mutex> lock(listGuard);
    const int64_t chunkStart = readFrames.load();
    for (IDirectSoundBuffer* buffer : buffers) {
      std::lock_guard<std::mutex> hold(buffer->guard);
      mixBuffer(*buffer, sum, chunkStart);
    }
  }
  for (DWORD i = 0; i < 2 * kMixChunkFrames; ++i) out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
}

void SoundMixer::mixBuffer(IDirectSoundBuffer& buffer, int32_t* sum, int64_t chunkStart) {
  if (!buffer.playing || buffer.lost || buffer.frames == 0) return;
  // A chunk that begins at or before the clock's frame at Play was due before
  // the Play, whether or not the mixer has read it yet: the buffer starts with
  // the next one. So its start follows the clock alone, not which thread ran
  // first (on the virtual clock a thread's Play can come before the mixer's
  // read of a chunk that was already due, or after it).
  if (!buffer.started && chunkStart <= buffer.playFrame) return;
  if (!buffer.started) {
    buffer.started = true;
    buffer.startFrame = chunkStart;
    buffer.startPosition = buffer.position;
    buffer.framesRead = 0;
  }
  const int16_t* samples = reinterpret_cast<const int16_t*>(buffer.data.data());
  const int32_t gain = buffer.gain;
  const bool mono = buffer.frameBytes == 2;
  DWORD done = 0;
  while (done < kMixChunkFrames) {
    if (buffer.position >= buffer.frames) {
      buffer.position = 0;
      if (!buffer.looping) {
        // A one-shot buffer stops at its end, ready to play again from the start.
        buffer.playing = false;
        buffer.started = false;
        return;
      }
    }
    const DWORD run = std::min(kMixChunkFrames - done, buffer.frames - buffer.position);
    int32_t* to = sum + 2 * done;
    if (mono) {
      const int16_t* from = samples + buffer.position;
      for (DWORD i = 0; i < run; ++i) {
        const int32_t value = (from[i] * gain) >> 16;  // a mono buffer plays at full level on both sides
        to[2 * i] += value;
        to[2 * i + 1] += value;
      }
    } else {
      const int16_t* from = samples + 2 * buffer.position;
      for (DWORD i = 0; i < 2 * run; ++i) to[i] += (from[i] * gain) >> 16;
    }
    buffer.position += run;
    buffer.framesRead += run;
    done += run;
  }
}

}  // namespace kro
