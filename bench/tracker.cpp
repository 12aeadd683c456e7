// Tracker replay speed: 60 seconds of a 16-channel XM module (notes on every
// channel, slides, vibrato, portamento, looped 8- and 16-bit samples) rendered
// on one core through renderMusic, and by libopenmpt (linear interpolation, no
// volume ramping, no dither) for information. Prints the real-time factors and the ratio
// ours/peer (above 1: faster).
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "sound/tracker_module.h"
#include "sound/tracker_player.h"
#include "tests/sound/tracker_module_writer.h"

namespace {

using kro::modwriter::Cell;
using kro::modwriter::Sample;
using kro::modwriter::Song;

constexpr int32_t kChannels = 16;
constexpr int32_t kSeconds = 60;

// Built on the first call and kept, so both players replay the same bytes. Four patterns of 64
// rows at 6 ticks of 20 ms last about 30.7 s, so 60 s of output goes round the song almost twice.
const std::vector<uint8_t>& benchModule() {
  static const std::vector<uint8_t> bytes = [] {
    Song song;
    song.channels = kChannels;
    song.tempo = 6;
    song.bpm = 125;
    for (int32_t p = 0; p < 4; ++p) song.patterns.emplace_back(64, kChannels);
    song.orders = {0, 1, 2, 3};
    for (int32_t s = 0; s < 4; ++s) {
      Sample sample;
      // Even samples are 16-bit with amplitude 4000; odd ones are 8-bit, where 30 stays within the
      // signed range.
      sample.sixteenBit = s % 2 == 0;
      const int32_t length = 2000 + 700 * s;
      for (int32_t i = 0; i < length; ++i)
        sample.data.push_back(static_cast<int16_t>((sample.sixteenBit ? 4000 : 30) * std::sin(i * (0.05 + 0.02 * s))));
      sample.loopType = s == 3 ? 2 : 1;
      // The loop covers the middle half: 500 to 1500 of the first sample's 2000.
      sample.loopStart = length / 4;
      sample.loopLength = length / 2;
      song.samples.push_back(sample);
    }
    const Cell effects[] = {{0, 0, 0, 0, 0},     {0, 0, 0, 0xA, 0x01}, {0, 0, 0, 0x4, 0x46}, {0, 0, 0, 0x1, 0x02},
                            {0, 0, 0, 0x2, 0x02}, {0, 0, 0, 0xC, 0x30}, {0, 0, 0, 0x0, 0x37}, {0, 0, 0, 0x7, 0x24}};
    for (int32_t p = 0; p < 4; ++p)
      for (int32_t row = 0; row < 64; ++row)
        for (int32_t c = 0; c < kChannels; ++c) {
          Cell& cell = song.patterns[static_cast<size_t>(p)].cells[static_cast<size_t>(row * kChannels + c)];
          // Overwrites the whole cell, so the note and instrument must be set after it. The effect
          // moves on by one per row, channel and pattern.
          cell = effects[(row + c + p) % 8];
          if ((row + c) % 4 == 0) {
            // Four of the 16 channels start a note on each row, with notes from 37 to 72. Row 4 of
            // channel 0 in pattern 0 gives 37 + 28 = 65 on instrument 2.
            cell.note = 37 + (row * 7 + c * 5 + p * 3) % 36;
            cell.instrument = 1 + (c + row / 4) % 4;
          }
        }
    return kro::modwriter::writeXm(song);
  }();
  return bytes;
}

void renderOurs(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = benchModule();
  for (auto _ : state) {
    // Stopping, loading and preparing stay out of the timing, and reloading makes each iteration
    // render from the start of the song.
    state.PauseTiming();
    kro::stopMusicPlayer();
    if (kro::loadTrackerModuleData(bytes.data(), bytes.size()) != 0) state.SkipWithError("load");
    kro::prepareMusicRender();
    state.ResumeTiming();
    int64_t frames = 0;
    // Whole blocks are rendered, so the total may pass 2,646,000 frames by less than one block;
    // the peer's loop counts the same way.
    while (frames < int64_t{44100} * kSeconds) {
      benchmark::DoNotOptimize(kro::renderMusic(kro::kMusicBlockFrames));
      frames += kro::kMusicBlockFrames;
    }
  }
  kro::stopMusicPlayer();
}

void renderLibopenmpt(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = benchModule();
  std::vector<int16_t> block(2 * kro::kMusicBlockFrames);
  for (auto _ : state) {
    state.PauseTiming();
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) state.SkipWithError("libopenmpt");
    // Repeats without end, since the song is shorter than the 60 s asked for.
    openmpt_module_set_repeat_count(module, -1);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
    // Plain 16-bit output like ours: its default adds dither noise.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    state.ResumeTiming();
    int64_t frames = 0;
    while (frames < int64_t{44100} * kSeconds) {
      openmpt_module_read_interleaved_stereo(module, 44100, kro::kMusicBlockFrames, block.data());
      benchmark::DoNotOptimize(block.data());
      frames += kro::kMusicBlockFrames;
    }
    state.PauseTiming();
    openmpt_module_destroy(module);
    // The library stops the timer itself when the loop ends and expects to find it running.
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // MinTime adds a part to the reported name, which the collector strips, so the lookups below use
  // the bare names.
  benchmark::RegisterBenchmark("tracker_xm16_ours", renderOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::RegisterBenchmark("tracker_xm16_libopenmpt", renderLibopenmpt)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // Seconds of real time per 60 s rendered.
  const double ours = collector.realSeconds("tracker_xm16_ours");
  const double peer = collector.realSeconds("tracker_xm16_libopenmpt");
  if (ours > 0.0) std::printf("tracker_xm16_realtime_ours: %.0f x\n", kSeconds / ours);
  if (peer > 0.0) std::printf("tracker_xm16_realtime_libopenmpt: %.0f x\n", kSeconds / peer);
  // Times are inverse to speed, so the peer's goes on top: 0.05 s for ours and 0.10 s for the peer
  // print 2.00.
  if (ours > 0.0 && peer > 0.0) std::printf("tracker_xm16_ratio_libopenmpt: %.2f ours/peer\n", peer / ours);
  return collector.errorCount() == 0 ? 0 : 1;
}
