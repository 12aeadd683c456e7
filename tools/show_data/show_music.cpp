// music.ogg: the generated module rendered by the project's tracker on this
// thread, faded out over its last two seconds and encoded with libvorbisenc.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "sound/tracker_module.h"
#include "sound/tracker_player.h"
#include "tools/show_data/show_data.h"
#include "tools/show_data/xm_song.h"

namespace kro {

namespace {

constexpr int32_t kRate = 44100;
// One pass of the module's order list lasts 8 patterns x 64 rows x 6 ticks x 20 ms = 61.44 s, so
// this length spans a little over four passes.
constexpr int32_t kSeconds = 270;
constexpr int32_t kFadeSeconds = 2;
constexpr float kQuality = 0.3f;
constexpr int kSerial = 0x4B524F31;  // fixed, so that two runs write the same bytes

// The module's whole length as interleaved stereo frames.
std::vector<int16_t> renderSong() {
  const std::vector<uint8_t> song = buildShowSong();
  std::vector<int16_t> frames;
  stopMusicPlayer();  // an empty module table: the song becomes module 0
  // An empty vector is the failure result, which writeShowMusic() tests before it opens the output
  // file.
  if (loadTrackerModuleData(song.data(), song.size()) != 0) return frames;
  setStayOnModule(1);
  prepareMusicRender();
  const int32_t total = kRate * kSeconds;
  frames.reserve(static_cast<size_t>(total) * 2);
  for (int32_t done = 0; done < total;) {
    // The last block is cut to what remains, so the loop ends at exactly 11,907,000 frames and the
    // fade below can count back from total.
    const int32_t n = std::min(kMusicBlockFrames, total - done);
    const int16_t* block = renderMusic(n);
    // A frame is two samples, hence 2 * n; they are copied out before the next renderMusic() call.
    frames.insert(frames.end(), block, block + 2 * n);
    done += n;
  }
  stopMusicPlayer();
  const int32_t fade = kRate * kFadeSeconds;
  for (int32_t i = 0; i < fade; ++i) {
    // The gain falls from 88199/88200 on the first faded frame to exactly 0 on the last, so the
    // music ends in silence.
    const float gain = static_cast<float>(fade - 1 - i) / static_cast<float>(fade);
    for (size_t c = 0; c < 2; ++c) {
      int16_t& v = frames[static_cast<size_t>(total - fade + i) * 2 + c];
      v = static_cast<int16_t>(static_cast<float>(v) * gain);
    }
  }
  return frames;
}

bool writePages(ogg_stream_state* stream, FILE* file, bool flush) {
  ogg_page page;
  // Pageout hands over a page once enough data has gathered, while flush forces out whatever is
  // pending. The page points into the stream's own memory, so it is written before the stream is
  // used again.
  while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
    if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) != static_cast<size_t>(page.header_len) ||
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) != static_cast<size_t>(page.body_len))
      return false;
  }
  return true;
}

bool encode(const std::vector<int16_t>& frames, FILE* file) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, kRate, kQuality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kSerial);
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  // Flushing here closes the header pages, because Vorbis audio must begin on a fresh page.
  bool ok = writePages(&stream, file, true);
  constexpr int32_t kChunk = 4096;
  const size_t total = frames.size() / 2;
  for (size_t at = 0; ok; at += kChunk) {
    // Clamping at to total keeps the unsigned subtraction from wrapping. The last full step is
    // followed by a chunk of 4024 frames, then at = 11,907,072 lies past the end and n becomes 0.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(kChunk, total - std::min(at, total)));
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int32_t i = 0; i < n; ++i) {
        buffer[0][i] = frames[(at + static_cast<size_t>(i)) * 2] / 32768.0f;
        buffer[1][i] = frames[(at + static_cast<size_t>(i)) * 2 + 1] / 32768.0f;
      }
    }
    vorbis_analysis_wrote(&dsp, n);  // 0 marks the end of the stream
    // Blocks are drained after each submission, including the empty one, which releases the
    // encoder's tail. After a failed write the draining goes on but nothing more is written.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        ok = ok && writePages(&stream, file, false);
      }
    }
    if (n == 0) break;
  }
  ok = ok && writePages(&stream, file, true);
  // Failed writes also reach this cleanup. The info goes last because the analysis state was set
  // up from it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return ok;
}

}  // namespace

bool writeShowMusic(const std::string& folder) {
  const std::vector<int16_t> frames = renderSong();
  if (frames.empty()) return false;
  FILE* file = std::fopen((std::filesystem::path(folder) / "music.ogg").string().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = encode(frames, file);
  // The close comes first in the test, so it runs even after a failed encode, and an error in
  // flushing buffered data counts as failure.
  return std::fclose(file) == 0 && written;
}

}  // namespace kro
