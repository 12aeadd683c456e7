// The Ogg Vorbis player over vorbisfile.
#include "sound/ogg_player.h"

#include "platform/backend/exit_hooks.h"
#include "platform/win32/threads.h"
#include "sound/sample_slots.h"
#include "sound/stream_output.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kro {

namespace {

constexpr int32_t kBlockBytes = 4 * kOggBlockFrames;  // 14,112
constexpr int32_t kDecodeBufferBytes = 4 * kBlockBytes;  // 56,448
constexpr int32_t kReadBytes = 16384;
constexpr DWORD kSilentLeadBytes = STREAM_RING_BYTES / 2;  // the first half ring plays silence

struct OggPlayer {
  OggVorbis_File stream{};
  bool streamLive = false;  // ov_clear is owed
  char savedPath[1024] = {};
  bool opened = false;
  std::atomic<int32_t> playing{0};
  bool loop = false;
  uint8_t decodeBuffer[kDecodeBufferBytes] = {};
  int32_t fillCount = 0;
  uint8_t workBuffer[kReadBytes] = {};
  uint8_t outputBlock[kBlockBytes] = {};
  std::atomic<float> oggVolume{1.0f};
  // The decoder fills outputBlock and sets blockReady (release); the feeder
  // writes it out and sets decodeWanted (release). One writer each way.
  std::atomic<int32_t> blockReady{0};
  std::atomic<int32_t> decodeWanted{0};
  std::atomic<int32_t> stopRequest{0};
  std::atomic<int32_t> exitCounter{0};
  HANDLE feederThread = nullptr;
  HANDLE decoderThread = nullptr;
  StreamRing ring;
};

OggPlayer player;

size_t readFile(void* to, size_t size, size_t count, void* file) {
  return std::fread(to, size, count, static_cast<std::FILE*>(file));
}
int seekFile(void* file, ogg_int64_t offset, int whence) {
  return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), whence);
}
int closeFile(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
long tellFile(void* file) { return std::ftell(static_cast<std::FILE*>(file)); }

// Opens the saved path; on success vorbisfile owns the file and ov_clear closes it.
bool openStream() {
  std::FILE* file = std::fopen(player.savedPath, "rb");
  if (file == nullptr) return false;
  const ov_callbacks callbacks = {readFile, seekFile, closeFile, tellFile};
  if (ov_open_callbacks(file, &player.stream, nullptr, 0, callbacks) < 0) {
    std::fclose(file);
    return false;
  }
  player.streamLive = true;
  return true;
}

void closeStream() {
  if (player.streamLive) ov_clear(&player.stream);
  player.streamLive = false;
}

bool stopping() { return player.stopRequest.load() != 0; }

DWORD oggFeederThread(LPVOID) {
  decodeOgg(kOggBlockFrames);
  if (!stopping()) player.ring.buffer->Play(0, 0, DSBPLAY_LOOPING);
  player.ring.writePosition = 0;
  // Wait for the silent first half ring to play (sleeping: the ring may never play).
  while (!stopping()) {
    DWORD play = 0;
    if (FAILED(player.ring.buffer->GetCurrentPosition(&play, nullptr)) || play >= kSilentLeadBytes) break;
    Sleep(1);
  }
  player.blockReady.store(1, std::memory_order_release);
  while (!stopping()) {
    while (player.blockReady.load(std::memory_order_acquire) != 1 && !stopping()) Sleep(1);
    if (stopping()) break;
    streamWrite(player.ring, player.outputBlock, kBlockBytes);
    player.blockReady.store(0);
    player.decodeWanted.store(1, std::memory_order_release);
    Sleep(70);
  }
  ++player.exitCounter;
  return 0;
}

DWORD oggDecodeThread(LPVOID) {
  while (!stopping()) {
    if (player.decodeWanted.load(std::memory_order_acquire) == 1) {
      decodeOgg(kOggBlockFrames);
      player.decodeWanted.store(0);
      player.blockReady.store(1, std::memory_order_release);
    }
    Sleep(1);
  }
  ++player.exitCounter;
  return 0;
}

}  // namespace

bool oggFileExists(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

const char* playOgg(const char* path, int32_t loop) {
  const bool exists = oggFileExists(path);
  if (player.opened) return "Close OGG player before";
  if (!exists) return "File doesn't exist";
  player.playing = 1;
  std::snprintf(player.savedPath, sizeof player.savedPath, "%s", path);
  player.loop = loop == 1;
  if (!openStream()) {
    player.playing = 0;
    return nullptr;
  }
  ov_comment(&player.stream, -1);
  ov_info(&player.stream, -1);
  player.fillCount = 0;
  player.stopRequest = 0;
  player.exitCounter = 0;
  player.blockReady = 0;
  player.decodeWanted = 0;
  player.ring.stopRequest = &player.stopRequest;
  // Without a ring (no sound device) nothing is started.
  if (FAILED(createStreamBuffer(player.ring, kStreamRingFrames))) {
    releaseStreamBuffer(player.ring);
    closeStream();
    player.playing = 0;
    return nullptr;
  }
  player.opened = true;
  atPlatformExit(stopOggPlayer);
  player.feederThread = CreateThread(nullptr, 0, oggFeederThread, nullptr, 0, nullptr);
  SetThreadPriority(player.feederThread, THREAD_PRIORITY_HIGHEST);
  player.decoderThread = CreateThread(nullptr, 0, oggDecodeThread, nullptr, 0, nullptr);
  SetThreadPriority(player.decoderThread, THREAD_PRIORITY_HIGHEST);
  return nullptr;
}

bool oggStreamOpen() { return player.opened; }

void setOggVolume(float factor) { player.oggVolume = factor; }

const uint8_t* decodeOgg(int32_t frames) {
  const int32_t need = 4 * (frames < 0 ? 0 : frames > kOggBlockFrames ? kOggBlockFrames : frames);
  if (player.playing.load() == 1) {
    bool ended = false;
    while (player.fillCount < need && !ended) {
      int section = 0;
      const long got = ov_read(&player.stream, reinterpret_cast<char*>(player.workBuffer), kReadBytes, 0, 2, 1,
                               &section);
      if (got == 0 && player.loop) {
        // Restart the file; a file that no longer opens ends the stream.
        closeStream();
        ended = !openStream();
      } else if (got == 0) {
        closeStream();
        ended = true;
      } else if (got < 0) {
        closeStream();
        player.playing = 0;
        ended = true;
      } else {
        std::memcpy(player.decodeBuffer + player.fillCount, player.workBuffer, static_cast<size_t>(got));
        player.fillCount += static_cast<int32_t>(got);
      }
    }
    if (!ended) {
      std::memcpy(player.outputBlock, player.decodeBuffer, static_cast<size_t>(need));
      std::memmove(player.decodeBuffer, player.decodeBuffer + need, static_cast<size_t>(player.fillCount - need));
      player.fillCount -= need;
    } else {
      const int32_t kept = player.fillCount < need ? player.fillCount : need;
      std::memcpy(player.outputBlock, player.decodeBuffer, static_cast<size_t>(kept));
      std::memset(player.outputBlock + kept, 0, static_cast<size_t>(need - kept));
      player.fillCount = 0;
      player.playing = 0;
    }
  } else {
    std::memset(player.outputBlock, 0, static_cast<size_t>(need));
  }
  applyOggVolume(need / 4);
  return player.outputBlock;
}

void applyOggVolume(int32_t frames) {
  const float volume = player.oggVolume.load();
  int16_t samples[2 * kOggBlockFrames];
  const int32_t count = 2 * (frames < 0 ? 0 : frames > kOggBlockFrames ? kOggBlockFrames : frames);
  std::memcpy(samples, player.outputBlock, static_cast<size_t>(2 * count));
  for (int32_t i = 0; i < count; ++i) {
    const float scaled = static_cast<float>(samples[i]) * volume;
    // Only the low 16 bits are kept; the conversion itself must stay defined.
    const int64_t whole = std::isfinite(scaled) && std::fabs(scaled) < 9.0e18f ? static_cast<int64_t>(scaled) : 0;
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(whole & 0xFFFF));
  }
  std::memcpy(player.outputBlock, samples, static_cast<size_t>(2 * count));
}

void stopOggPlayer() {
  // The ring stops first: while the threads wind down (the main thread's
  // sleeps move a virtual clock on) it must not replay what it held.
  if (player.ring.buffer != nullptr) player.ring.buffer->Stop();
  if (player.feederThread != nullptr || player.decoderThread != nullptr) {
    player.stopRequest = 1;
    const int32_t threads = (player.feederThread != nullptr) + (player.decoderThread != nullptr);
    // Each thread ends within one of its sleeps; give up after a few seconds.
    for (int waited = 0; player.exitCounter.load() < threads && waited < 5000; ++waited) Sleep(1);
    if (player.feederThread != nullptr) TerminateThread(player.feederThread, 0);
    if (player.decoderThread != nullptr) TerminateThread(player.decoderThread, 0);
    player.feederThread = nullptr;
    player.decoderThread = nullptr;
  }
  closeStream();
  releaseStreamBuffer(player.ring);  // a feeder that started it just before the stop is gone now
  player.opened = false;
  player.playing = 0;
  player.fillCount = 0;
}

}  // namespace kro
