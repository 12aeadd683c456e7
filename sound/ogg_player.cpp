// The Ogg Vorbis player over vorbisfile.
#include "sound/ogg_player.h"

#include "foundation/file_bytes.h"
#include "platform/crt/exit_hooks.h"
#include "platform/crt/notice.h"
#include "sound/sample_slots.h"
#include "sound/stream_threads.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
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
  std::FILE* file = openRegularFile(player.savedPath, nullptr);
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

// Whether the last complete Ogg page of the file ends its stream. vorbisfile
// plays a file that was cut short up to the cut without a word; such a file
// ends inside a page or after one without the end-of-stream mark.
bool endsWithStreamEnd(const char* path) {
  std::FILE* file = openRegularFile(path, nullptr);
  if (file == nullptr) return false;
  // Header, segment table and body of the largest page: two of them surely
  // hold the start of the last complete page and whatever follows it.
  constexpr long kMaxPageBytes = 27 + 255 + 255 * 255;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  const long start = size > 2 * kMaxPageBytes ? size - 2 * kMaxPageBytes : 0;
  bool lastEnds = false;
  if (size >= 0 && std::fseek(file, start, SEEK_SET) == 0) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    constexpr long kChunk = 4096;
    size_t got = 0;
    do {
      char* into = ogg_sync_buffer(&sync, kChunk);
      got = into != nullptr ? std::fread(into, 1, kChunk, file) : 0;
      ogg_sync_wrote(&sync, static_cast<long>(got));
      ogg_page page;
      int result = 0;
      while ((result = ogg_sync_pageout(&sync, &page)) != 0) {
        if (result == 1) lastEnds = ogg_page_eos(&page) != 0;
      }
    } while (got > 0);
    ogg_sync_clear(&sync);
  }
  std::fclose(file);
  return lastEnds;
}

// One notice naming the music file and what is wrong with it.
void musicNotice(const char* path, const char* what) {
  char line[1200];
  std::snprintf(line, sizeof line, "%s %s", path, what);
  platformNotice(line);
}

// "<what>; the music stops after S s", S the stream's time at the failure
// (vorbisfile answers a negative code where it has none).
void musicStopsNotice(const char* path, const char* what, double seconds) {
  char text[128];
  std::snprintf(text, sizeof text, "%s; the music stops after %.1f s", what, seconds > 0.0 ? seconds : 0.0);
  musicNotice(path, text);
}

}  // namespace

bool oggFileExists(const char* path) {
  std::FILE* file = openRegularFile(path, nullptr);
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

const char* playOgg(const char* path, int32_t loop) {
  const bool exists = oggFileExists(path);
  const int openError = errno;
  if (player.opened) return "Close OGG player before";
  if (!exists) {
    // The system's words where the open failed; a file that opened but is not
    // a regular one has none.
    const FileReadFault fault = fileReadFault(path, SIZE_MAX);
    char reason[64];
    describeFileReadFault(fault, 0, reason, sizeof reason);
    const bool opened = fault == FileReadFault::kFolder || fault == FileReadFault::kNotRegular;
    char what[128];
    std::snprintf(what, sizeof what, "cannot be opened (%s); no music", opened ? reason : std::strerror(openError));
    musicNotice(path, what);
    return "File doesn't exist";
  }
  player.playing = 1;
  std::snprintf(player.savedPath, sizeof player.savedPath, "%s", path);
  player.loop = loop == 1;
  if (!openStream()) {
    musicNotice(path, "cannot be decoded (no Ogg Vorbis stream that can be read); no music");
    player.playing = 0;
    return nullptr;
  }
  if (!endsWithStreamEnd(path)) {
    musicStopsNotice(path, "is cut short (its last page does not end the stream)", ov_time_total(&player.stream, -1));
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
        musicStopsNotice(player.savedPath, "is damaged", ov_time_tell(&player.stream));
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
