// The Ogg Vorbis player over vorbisfile.
#include "sound/ogg_player.h"

#include "platform/backend/exit_hooks.h"
#include "sound/sample_slots.h"
#include "sound/stream_threads.h"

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
  StreamThreads threads;  // the decoder produces the blocks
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
  player.threads.produce = decodeOgg;
  player.threads.blockFrames = kOggBlockFrames;
  // Without a ring (no sound device) nothing is started.
  if (!openStreamRing(player.threads)) {
    closeStream();
    player.playing = 0;
    return nullptr;
  }
  player.opened = true;
  atPlatformExit(stopOggPlayer);
  startStreamThreads(player.threads);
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
  stopStreamThreads(player.threads);
  closeStream();
  player.opened = false;
  player.playing = 0;
  player.fillCount = 0;
}

}  // namespace kro
