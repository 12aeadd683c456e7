// The Ogg Vorbis player over vorbisfile.
#include "sound/ogg_player.h"

#include "foundation/file_bytes.h"
#include "platform/crt/exit_hooks.h"
#include "platform/crt/notice.h"
#include "sound/rate_converter.h"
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
#include <limits>

namespace kro {

namespace {

constexpr int32_t kBlockBytes = 4 * kOggBlockFrames;  // 14,112
constexpr int32_t kDecodeBufferBytes = 4 * kBlockBytes;  // 56,448
// One ov_read at most; a mono read doubles when made stereo, so the work
// buffer holds twice as many bytes. Below a block plus the largest stereo
// read, the decode buffer never overflows.
constexpr int32_t kReadBytes = 16384;
constexpr int32_t kWorkSamples = kReadBytes;
static_assert(kWorkSamples / 2 <= kConverterFrames, "a read fits one pull of the converter");
static_assert(kBlockBytes + 2 * kReadBytes <= kDecodeBufferBytes, "a read fits behind a partial block");

// Header, segment table and body of the largest page.
constexpr int64_t kMaxPageBytes = 27 + 255 + 255 * 255;
// How far before the end of the file its last page is looked for. vorbisfile's
// own search from the end rescans everything after each step back, which grows
// with the square of what follows the last page; a file with more than this
// after its last page is read as one that cannot seek.
constexpr int64_t kTailSearchBytes = int64_t{1} << 20;
constexpr int64_t kTailChunkBytes = 65536;

// The end of a file that is read as one that cannot seek.
constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

// The file as vorbisfile sees it: it ends where its last Ogg page ends, and
// at once when the player is asked to stop.
struct MusicFile {
  std::FILE* file = nullptr;
  int64_t end = 0;
  // One read of vorbisfile may go on through a whole file looking for a page
  // (gigabytes of junk after the stream); ending the file is what cuts it short.
  const std::atomic<int32_t>* stopRequest = nullptr;
};

// The last complete page of a file: where it ends (-1 when none was found near
// the end) and whether it ends the stream.
struct LastPage {
  int64_t end = -1;
  bool endsStream = false;
};

struct OggPlayer {
  OggVorbis_File stream{};
  MusicFile file;
  bool streamLive = false;  // ov_clear is owed
  bool decodedSinceOpen = false;  // a loop pass that gives nothing ends the stream
  char savedPath[1024] = {};
  bool opened = false;
  std::atomic<int32_t> playing{0};
  bool loop = false;
  // A link's rate is not the device's: the stream goes through the converter.
  // Otherwise its samples are copied as they are decoded.
  bool converting = false;
  uint8_t decodeBuffer[kDecodeBufferBytes] = {};
  int32_t fillCount = 0;
  int16_t work[kWorkSamples] = {};  // the last read, as stereo frames
  int16_t converted[2 * kOggBlockFrames] = {};
  uint8_t outputBlock[kBlockBytes] = {};
  std::atomic<float> oggVolume{1.0f};
  RateConverter converter;
  StreamThreads threads;  // the decoder produces the blocks
};

OggPlayer player;

// The one place a music file is opened.
std::FILE* openMusicFile(const char* path) { return openRegularFile(path, nullptr); }

// vorbisfile calls these four from its C frames, which an exception must
// never cross: they only read the file and are noexcept.
size_t readFile(void* to, size_t size, size_t count, void* data) noexcept {
  const MusicFile& music = *static_cast<MusicFile*>(data);
  if (music.stopRequest != nullptr && music.stopRequest->load() != 0) return 0;
  if (music.end == kNoEnd) return std::fread(to, size, count, music.file);
  const int64_t at = std::ftell(music.file);
  if (size == 0 || at < 0 || at >= music.end) return 0;
  const uint64_t left = static_cast<uint64_t>(music.end - at) / size;
  return std::fread(to, size, count < left ? count : static_cast<size_t>(left), music.file);
}
int seekFile(void* data, ogg_int64_t offset, int whence) noexcept {
  const MusicFile& music = *static_cast<MusicFile*>(data);
  if (whence == SEEK_END) return std::fseek(music.file, static_cast<long>(music.end + offset), SEEK_SET);
  return std::fseek(music.file, static_cast<long>(offset), whence);
}
int closeFile(void* data) noexcept { return std::fclose(static_cast<MusicFile*>(data)->file); }
long tellFile(void* data) noexcept { return std::ftell(static_cast<MusicFile*>(data)->file); }

// Looks for the last complete page in the kTailSearchBytes before the end,
// going back a chunk at a time. Each chunk is read with the largest page after
// it, so that any page starting in it is whole in what was read.
LastPage findLastPage(std::FILE* file, int64_t size) {
  LastPage last;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  for (int64_t chunkEnd = size; chunkEnd > 0 && size - chunkEnd < kTailSearchBytes && last.end < 0;) {
    const int64_t chunkStart = chunkEnd > kTailChunkBytes ? chunkEnd - kTailChunkBytes : 0;
    const int64_t windowEnd = size - chunkEnd > kMaxPageBytes ? chunkEnd + kMaxPageBytes : size;
    const long window = static_cast<long>(windowEnd - chunkStart);
    ogg_sync_reset(&sync);
    char* into = ogg_sync_buffer(&sync, window);
    if (into == nullptr || std::fseek(file, static_cast<long>(chunkStart), SEEK_SET) != 0) break;
    ogg_sync_wrote(&sync, static_cast<long>(std::fread(into, 1, static_cast<size_t>(window), file)));
    int64_t at = chunkStart;
    ogg_page page;
    long step = 0;
    while ((step = ogg_sync_pageseek(&sync, &page)) != 0) {
      if (step > 0 && at < chunkEnd) {
        last.end = at + step;
        last.endsStream = ogg_page_eos(&page) != 0;
      }
      at += step > 0 ? step : -step;
    }
    chunkEnd = chunkStart;
  }
  ogg_sync_clear(&sync);
  return last;
}

// Opens the saved path; on success vorbisfile owns the file and ov_clear
// closes it. The file is seekable up to the end of its last page, or not at
// all when no page ends near its end.
bool openStream(LastPage* lastPage) {
  std::FILE* file = openMusicFile(player.savedPath);
  if (file == nullptr) return false;
  int64_t size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  const LastPage last = size > 0 ? findLastPage(file, size) : LastPage{};
  if (size >= 0 && std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return false;
  }
  const bool seekable = last.end >= 0;
  player.file.file = file;
  player.file.end = seekable ? last.end : kNoEnd;
  player.file.stopRequest = &player.threads.stopRequest;
  const ov_callbacks callbacks = {readFile, seekable ? seekFile : nullptr, closeFile, tellFile};
  if (ov_open_callbacks(&player.file, &player.stream, nullptr, 0, callbacks) < 0) {
    std::fclose(file);
    return false;
  }
  player.streamLive = true;
  player.decodedSinceOpen = false;
  if (lastPage != nullptr) *lastPage = last;
  return true;
}

void closeStream() {
  if (player.streamLive) ov_clear(&player.stream);
  player.streamLive = false;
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

// The link's rate, or 0 where it does not fit the converter's range.
int32_t linkRate(const vorbis_info& info) {
  return info.rate > 0 && info.rate <= std::numeric_limits<int32_t>::max() &&
                 convertibleRate(static_cast<int32_t>(info.rate))
             ? static_cast<int32_t>(info.rate)
             : 0;
}

// Whether every link of the opened stream has one or two channels at a rate
// the converter takes (a notice names the first that has not), and so whether
// the stream needs converting.
bool checkLinks(const char* path) {
  player.converting = false;
  for (long link = 0; link < ov_streams(&player.stream); ++link) {
    const vorbis_info* info = ov_info(&player.stream, static_cast<int>(link));
    char what[128];
    if (info == nullptr) {
      musicNotice(path, "cannot be decoded (a link has no stream header); no music");
      return false;
    }
    if (info->channels < 1 || info->channels > 2) {
      std::snprintf(what, sizeof what, "has %d channels, and only mono and stereo music plays; no music",
                    info->channels);
      musicNotice(path, what);
      return false;
    }
    if (linkRate(*info) == 0) {
      std::snprintf(what, sizeof what, "has a sample rate of %ld Hz, which cannot be converted; no music", info->rate);
      musicNotice(path, what);
      return false;
    }
    if (info->rate != kOutputRate) player.converting = true;
  }
  return true;
}

// Reads the next frames of the stream at its own rate into the work buffer as
// stereo (a mono link's samples doubled) and returns their count; 0 once the
// stream ended: at its end without the loop flag, on a read error or a link
// that cannot be played (with a notice), on a stop request, or when a pass
// over the whole file gave no sound (with a notice: looping it would never end).
int32_t readStream() {
  while (player.threads.stopRequest.load() == 0) {
    int section = 0;
    const long got = ov_read(&player.stream, reinterpret_cast<char*>(player.work), kReadBytes, 0, 2, 1, &section);
    // A stop ends the file under the read: what it answered says nothing of the file.
    if (player.threads.stopRequest.load() != 0) return 0;
    if (got == 0 && player.loop && player.decodedSinceOpen) {
      // Restart the file; a file that no longer opens ends the stream.
      closeStream();
      if (!openStream(nullptr)) return 0;
      continue;
    }
    if (got == 0) {
      if (player.loop) musicNotice(player.savedPath, "holds no sound to loop; the music stops");
      return 0;
    }
    if (got < 0) {
      musicStopsNotice(player.savedPath, "is damaged", ov_time_tell(&player.stream));
      return 0;
    }
    // Only a stream that cannot seek can reach a link not checked at the start.
    const vorbis_info* info = ov_info(&player.stream, -1);
    const int32_t rate = info != nullptr && info->channels >= 1 && info->channels <= 2 ? linkRate(*info) : 0;
    if (rate == 0 || (!player.converting && rate != kOutputRate)) {
      musicStopsNotice(player.savedPath, "changes to a rate or channel count that cannot be played",
                       ov_time_tell(&player.stream));
      return 0;
    }
    player.decodedSinceOpen = true;
    player.converter.sourceRate = rate;
    const int32_t samples = static_cast<int32_t>(got / 2);
    if (info->channels == 2) return samples / 2;
    for (int32_t i = samples - 1; i >= 0; --i) {
      player.work[2 * i] = player.work[i];
      player.work[2 * i + 1] = player.work[i];
    }
    return samples;
  }
  return 0;
}

// Called by the converter from libsamplerate's C frames (pullInput): noexcept,
// as everything under it (vorbisfile, the notices) allocates with malloc only.
int32_t pullStream(void*, const int16_t** frames) noexcept {
  *frames = player.work;
  return readStream();
}

// Appends up to n frames at 44,100 Hz to the decode buffer; fewer once the
// stream ended.
int32_t decodeFrames(int32_t n) {
  if (player.converting) {
    const int32_t frames = convertFrames(player.converter, player.converted, n);
    std::memcpy(player.decodeBuffer + player.fillCount, player.converted, 4 * static_cast<size_t>(frames));
    player.fillCount += 4 * frames;
    return frames;
  }
  const int32_t frames = readStream();
  std::memcpy(player.decodeBuffer + player.fillCount, player.work, 4 * static_cast<size_t>(frames));
  player.fillCount += 4 * frames;
  return frames == 0 ? 0 : n;
}

}  // namespace

bool oggFileExists(const char* path) {
  std::FILE* file = openMusicFile(path);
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
  // The last stop's request would end this file at its first read.
  player.threads.stopRequest = 0;
  player.playing = 1;
  std::snprintf(player.savedPath, sizeof player.savedPath, "%s", path);
  player.loop = loop == 1;
  LastPage last;
  if (!openStream(&last)) {
    musicNotice(path, "cannot be decoded (no Ogg Vorbis stream that can be read); no music");
    player.playing = 0;
    return nullptr;
  }
  const vorbis_info* first = ov_info(&player.stream, -1);
  if (!checkLinks(path) || (player.converting && !openRateConverter(player.converter, static_cast<int32_t>(first->rate),
                                                                     pullStream, nullptr))) {
    closeStream();
    player.playing = 0;
    return nullptr;
  }
  // vorbisfile plays a file that was cut short up to the cut without a word;
  // such a file ends inside a page or after one without the end-of-stream mark.
  if (last.end >= 0 && !last.endsStream) {
    musicStopsNotice(path, "is cut short (its last page does not end the stream)", ov_time_total(&player.stream, -1));
  }
  ov_comment(&player.stream, -1);
  player.fillCount = 0;
  player.threads.produce = decodeOgg;
  player.threads.blockFrames = kOggBlockFrames;
  // Without a ring (no sound device) nothing is started.
  if (!openStreamRing(player.threads)) {
    closeStream();
    closeRateConverter(player.converter);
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
      const int32_t wanted = (need - player.fillCount) / 4;
      ended = decodeFrames(wanted) < wanted;
    }
    if (!ended) {
      std::memcpy(player.outputBlock, player.decodeBuffer, static_cast<size_t>(need));
      std::memmove(player.decodeBuffer, player.decodeBuffer + need, static_cast<size_t>(player.fillCount - need));
      player.fillCount -= need;
    } else {
      closeStream();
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
  // A thread the stop could not end may still be in the stream, the converter
  // or the blocks: they stay, and the player stays open, until a later stop
  // finds the threads ended.
  if (!stopStreamThreads(player.threads)) return;
  closeStream();
  closeRateConverter(player.converter);
  player.opened = false;
  player.playing = 0;
  player.fillCount = 0;
}

}  // namespace kro
