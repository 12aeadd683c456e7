// Modules written from what this player shares with other trackers, played
// here and by libopenmpt (linear interpolation, no volume ramping, mono): the
// position of every tick must agree, and every 50 ms of sound must correlate.
// The same harness must fail on renders made deliberately wrong.
//
// A MOD tempo command here sets the length of its own tick; the reference
// starts it on the next tick. The songs change tempo only on silent rows, and the two
// renders are laid side by side tick by tick, each tick cut to the shorter of
// the two, so that the rest of the song lines up.
//
// Arpeggio, and XM slides in linear-frequency mode, step by other amounts
// here than in other trackers; they are checked in tracker_replay_test.cpp.
#include "tests/sound/tracker_test_support.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace kro {

namespace {

using modwriter::Cell;
using modwriter::Sample;
using modwriter::Song;

constexpr int32_t kWindow = 2205;  // 50 ms
constexpr int32_t kMaxLag = 88;    // 2 ms

struct Render {
  std::vector<std::vector<int32_t>> ticks;  // mono frames of every tick
  std::vector<std::pair<int32_t, int32_t>> positions;  // (order, row) of every tick
};

std::vector<int16_t> sine(int32_t length, int32_t amplitude) {
  std::vector<int16_t> data(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i)
    data[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * i / length)));
  return data;
}

// Ours: tick by tick on this thread, every channel's two sides summed (the
// levels never clip, so the sum is what the mixer would give).
Render renderOurs(const std::vector<uint8_t>& bytes, int32_t ticks) {
  Render out;
  stopMusicPlayer();
  if (loadTrackerModuleData(bytes.data(), bytes.size()) != 0) return out;
  prepareMusicRender();
  TrackerModule& module = *currentModule.load();
  TrackerReplay& r = trackerReplay;
  for (int32_t t = 0; t < ticks; ++t) {
    out.positions.emplace_back(r.orderPosition, r.row);
    r.renderPosition = 0;
    if (module.type == kXmModule) xmTick(module);
    else modTick(module);
    std::vector<int32_t>& frames = out.ticks.emplace_back(static_cast<size_t>(r.renderPosition), 0);
    for (int32_t c = 0; c < module.channelCount; ++c)
      for (size_t i = 0; i < frames.size(); ++i) frames[i] += r.channelBuffers[c][2 * i] + r.channelBuffers[c][2 * i + 1];
  }
  stopMusicPlayer();
  return out;
}

// The reference, read a tick at a time. Its ticks last as long as ours except
// on a MOD tempo change, which it starts a tick later.
Render renderReference(const std::vector<uint8_t>& bytes, const Render& ours) {
  const bool delayedTempo = !isXmData(bytes.data(), bytes.size());
  Render out;
  openmpt_module* module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr);
  if (module == nullptr) return out;
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
  openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
  std::vector<int16_t> buffer;
  for (size_t t = 0; t < ours.ticks.size(); ++t) {
    const size_t frames = ours.ticks[t > 0 && delayedTempo ? t - 1 : t].size();
    buffer.assign(frames, 0);
    openmpt_module_read_mono(module, 44100, buffer.size(), buffer.data());
    out.ticks.emplace_back(buffer.begin(), buffer.end());
    out.positions.emplace_back(openmpt_module_get_current_order(module), openmpt_module_get_current_row(module));
  }
  openmpt_module_destroy(module);
  return out;
}

// Both renders tick by tick, each tick cut to the shorter of the two.
void lineUp(const Render& a, const Render& b, std::vector<int32_t>& outA, std::vector<int32_t>& outB) {
  for (size_t t = 0; t < std::min(a.ticks.size(), b.ticks.size()); ++t) {
    const size_t n = std::min(a.ticks[t].size(), b.ticks[t].size());
    outA.insert(outA.end(), a.ticks[t].begin(), a.ticks[t].begin() + static_cast<std::ptrdiff_t>(n));
    outB.insert(outB.end(), b.ticks[t].begin(), b.ticks[t].begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// The worst window's best normalised cross-correlation within the allowed lag.
// Windows where both are silent match; one silent against sound does not.
double worstWindow(const std::vector<int32_t>& ours, const std::vector<int32_t>& reference, size_t* where) {
  const size_t length = std::min(ours.size(), reference.size());
  double worst = 1.0;
  for (size_t start = kMaxLag; start + kWindow + kMaxLag <= length; start += kWindow) {
    double energyOurs = 0.0;
    for (size_t i = start; i < start + kWindow; ++i) energyOurs += double(ours[i]) * ours[i];
    double best = -1.0;
    bool referenceSilent = true;
    for (int32_t lag = -kMaxLag; lag <= kMaxLag; ++lag) {
      double cross = 0.0;
      double energyReference = 0.0;
      for (size_t i = start; i < start + kWindow; ++i) {
        const double r = reference[i + static_cast<size_t>(static_cast<int64_t>(lag))];
        cross += ours[i] * r;
        energyReference += r * r;
      }
      if (energyReference > 1e3) referenceSilent = false;
      if (energyOurs > 1e3 && energyReference > 1e3) best = std::max(best, cross / std::sqrt(energyOurs * energyReference));
    }
    const bool oursSilent = energyOurs <= 1e3;
    const double score = oursSilent && referenceSilent ? 1.0 : oursSilent != referenceSilent ? 0.0 : best;
    if (score < worst) {
      worst = score;
      if (where != nullptr) *where = start;
    }
  }
  return worst;
}

struct Comparison {
  bool timingMatches = false;
  double worst = 0.0;
  int32_t ourPeak = 0;  // of our sum, which the mixer would clip past 32,767
};

// Plays `ours` here and `reference` in libopenmpt for `ticks` ticks.
Comparison compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& reference, int32_t ticks) {
  Comparison result;
  const Render mine = renderOurs(ours, ticks);
  const Render theirs = renderReference(reference, mine);
  result.timingMatches = !mine.positions.empty() && mine.positions == theirs.positions;
  for (size_t t = 0; t < std::min(mine.positions.size(), theirs.positions.size()); ++t)
    if (mine.positions[t] != theirs.positions[t]) {
      std::printf("tick %zu: (%d, %d) here, (%d, %d) in the reference\n", t, mine.positions[t].first,
                  mine.positions[t].second, theirs.positions[t].first, theirs.positions[t].second);
      break;
    }
  std::vector<int32_t> a;
  std::vector<int32_t> b;
  lineUp(mine, theirs, a, b);
  for (int32_t v : a) result.ourPeak = std::max(result.ourPeak, std::abs(v));
  size_t where = 0;
  result.worst = worstWindow(a, b, &where);
  std::printf("worst window %.4f at %.2f s\n", result.worst, where / 44100.0);
  return result;
}

Sample sineSample(int32_t length, int32_t amplitude, bool sixteenBit) {
  Sample sample;
  sample.sixteenBit = sixteenBit;
  sample.data = sine(length, amplitude);
  sample.loopType = 1;
  sample.loopLength = length;
  return sample;
}

// Silences every channel on the row before and sets the tempo on the row, so
// that the tempo changes while nothing sounds.
void tempoOnSilentRow(Song& song, int32_t pattern, int32_t row, int32_t tempo) {
  Cell* cells = &song.patterns[static_cast<size_t>(pattern)].cells[static_cast<size_t>(row * song.channels)];
  for (int32_t c = 0; c < song.channels; ++c) cells[c - song.channels] = cells[c] = {0, 0, 0, 0xC, 0};
  cells[0].effect = 0xF;
  cells[0].parameter = tempo;
}

// Row by row: every sounding channel starts its note afresh on every row (or
// the row before a tone portamento), so that small differences of pitch
// between the two players never add up to more than the allowed lag.
Song modSong() {
  Song song;
  song.tempo = 4;
  song.patterns.emplace_back(64, 4);
  song.patterns.emplace_back(64, 4);
  song.orders = {0, 1};
  song.samples.push_back(sineSample(64, 90, false));
  song.samples.push_back(sineSample(64, 60, false));
  song.samples.back().volume = 40;
  const int32_t periods[] = {428, 381, 339, 320, 285, 254};
  const Cell effects[] = {{0, 0, 0, 0, 0},   {0, 0, 0, 0xA, 0x02}, {0, 0, 0, 0xC, 0x20},
                          {0, 0, 0, 0x1, 2}, {0, 0, 0, 0x2, 3},    {0, 0, 0, 0xA, 0x20}};
  for (int32_t p = 0; p < 2; ++p)
    for (int32_t row = 0; row < 64; ++row) {
      Cell* cells = &song.patterns[static_cast<size_t>(p)].cells[static_cast<size_t>(row * 4)];
      const int32_t k = (row + p) % 6;
      cells[0] = effects[k];
      cells[0].note = periods[k];
      cells[0].instrument = 1;
      cells[1] = {2 * periods[(k + 2) % 6], 2, 0, row % 2 ? 0xC : 0, row % 2 ? 0x30 : 0};
      // Channel 2: a note, then a tone portamento towards another, then rest.
      if (row % 4 == 0) cells[2] = {periods[k], 1, 0, 0, 0};
      if (row % 4 == 1) cells[2] = {periods[(k + 3) % 6], 0, 0, 0x3, 0x06};
      if (row % 4 == 2) cells[2] = {0, 0, 0, 0xC, 0};
    }
  song.patterns[0].cells[0].effect = 0xF;
  song.patterns[0].cells[0].parameter = 0x04;  // speed 4
  // Tempo changes on silent rows: 150, 105, 175, then 125.
  const int32_t tempoRows[][3] = {{0, 30, 0x96}, {1, 10, 0x69}, {1, 30, 0xAF}, {1, 50, 0x7D}};
  for (const auto& [pattern, row, tempo] : tempoRows) tempoOnSilentRow(song, pattern, row, tempo);
  return song;
}

// As in the MOD song, every channel starts its notes afresh at least every
// second row. In Amiga-frequency mode our XM periods are twice the
// reference's (C-4 is 3,420 here and 1,712 there) and the slides move them by
// 8 per unit of 1xx, 2xx and 3xx where the reference moves by 4, so a slide
// bends the pitch alike in both.
Song xmSong() {
  Song song;
  song.channels = 6;
  song.tempo = 5;
  song.patterns.emplace_back(32, song.channels);
  song.patterns.emplace_back(48, song.channels);
  song.orders = {0, 1};
  song.samples.push_back(sineSample(32, 8000, true));
  song.samples.push_back(sineSample(64, 50, false));
  song.samples.back().volume = 32;
  song.samples.push_back(sineSample(32, 8000, true));
  song.samples.back().volume = 40;
  const int32_t notes[] = {49, 53, 56, 61, 44, 58};
  const Cell effects[] = {{0, 0, 0, 0, 0},      {0, 0, 0, 0xA, 0x02}, {0, 0, 0, 0xC, 0x28},
                          {0, 0, 0, 0xA, 0x10}, {0, 0, 0, 0xC, 0x38}, {0, 0, 0, 0xA, 0x03}};
  const Cell slides[] = {{0, 0, 0, 0x1, 0x08}, {0, 0, 0, 0x2, 0x06}, {0, 0, 0, 0x1, 0x10}, {0, 0, 0, 0x2, 0x0C}};
  for (int32_t p = 0; p < 2; ++p)
    for (int32_t row = 0; row < song.patterns[static_cast<size_t>(p)].rows; ++row) {
      Cell* cells = &song.patterns[static_cast<size_t>(p)].cells[static_cast<size_t>(row * song.channels)];
      const int32_t k = (row + p) % 6;
      cells[0] = effects[k];
      cells[0].note = notes[k];
      cells[0].instrument = 1;
      if (row % 2 == 0) cells[1] = {notes[(k + 1) % 6] - 12, 2, 0, 0, 0};
      if (row % 3 == 0) cells[2] = {notes[(k + 4) % 6], 2, 0, 0xC, 0x20};
      // Channel 4: a note on every row, sliding up (1xx) or down (2xx).
      cells[4] = slides[row % 4];
      cells[4].note = notes[(k + 2) % 6];
      cells[4].instrument = 3;
      // Channel 5: a note, then a tone portamento towards another (3xx, or
      // 5xy at the last speed under a volume slide), then a cut.
      const Cell glides[] = {{0, 0, 0, 0x3, 0x0C}, {0, 0, 0, 0x5, 0x02}, {0, 0, 0, 0x3, 0x28}};
      if (row % 4 == 0) cells[5] = {notes[(k + 3) % 6], 3, 0, 0, 0};
      if (row % 4 == 1) cells[5] = glides[row / 4 % 3];
      if (row % 4 == 1) cells[5].note = notes[(k + 1) % 6];
      if (row % 4 == 2) cells[5] = {0, 0, 0, 0xC, 0};
    }
  song.patterns[0].cells[static_cast<size_t>(24 * song.channels + 3)] = {0, 0, 0, 0xF, 0x03};  // speed 3
  song.patterns[1].cells[static_cast<size_t>(30 * song.channels + 3)] = {0, 0, 0, 0xF, 0x06};  // speed 6
  // Tempo changes on silent rows: 150, 175, 105, then 125.
  const int32_t tempoRows[][3] = {{0, 15, 0x96}, {1, 1, 0xAF}, {1, 16, 0x69}, {1, 38, 0x7D}};
  for (const auto& [pattern, row, tempo] : tempoRows) tempoOnSilentRow(song, pattern, row, tempo);
  return song;
}

// Our MOD pitch comes from a 14,318,181 Hz clock, 1.0 % above the reference's;
// our finetune steps are sixteenths of a semitone, so -3 brings our copy
// within 0.1 % of the reference's pitch.
Song onOurClock(Song song) {
  for (Sample& sample : song.samples) sample.finetune = -3;
  return song;
}

// Ticks within the first play of each song (they last 512 and 342 ticks).
constexpr int32_t kModTicks = 500;
constexpr int32_t kXmTicks = 330;

}  // namespace

class TrackerReference : public TrackerTest {};

TEST_F(TrackerReference, ModPlaysInTimeAndInTune) {
  const Comparison result =
      compare(modwriter::writeMod(onOurClock(modSong())), modwriter::writeMod(modSong()), kModTicks);
  EXPECT_TRUE(result.timingMatches);
  EXPECT_GE(result.worst, 0.95);
  EXPECT_LT(result.ourPeak, 32768);
}

TEST_F(TrackerReference, XmPlaysInTimeAndInTune) {
  const std::vector<uint8_t> bytes = modwriter::writeXm(xmSong());
  const Comparison result = compare(bytes, bytes, kXmTicks);
  EXPECT_TRUE(result.timingMatches);
  EXPECT_GE(result.worst, 0.95);
  EXPECT_LT(result.ourPeak, 32768);
}

// Each format's song played against the reference from a copy spoilt one way.
TEST_F(TrackerReference, TheHarnessCatchesWrongRenders) {
  struct Format {
    const char* name;
    Song ours;
    Song reference;
    std::vector<uint8_t> (*write)(const Song&);
    int32_t ticks;
    bool xm;
  };
  const Format formats[] = {{"MOD", onOurClock(modSong()), modSong(), modwriter::writeMod, kModTicks, false},
                            {"XM", xmSong(), xmSong(), modwriter::writeXm, kXmTicks, true}};
  struct Case {
    const char* what;
    std::function<void(Song&, bool xm)> spoil;
    bool timingWrong;
  };
  const Case cases[] = {
      {"a semitone sharp",
       [](Song& s, bool xm) {
         for (modwriter::Pattern& p : s.patterns)
           for (Cell& c : p.cells)
             if (c.note != 0) c.note = xm ? c.note + 1 : static_cast<int32_t>(std::lround(c.note / 1.0594630943592953));
       },
       false},
      {"a tick per row lost",
       [](Song& s, bool xm) {
         if (xm) s.tempo -= 1;
         else s.patterns[0].cells[0].parameter = 0x03;
       },
       true},
      {"the loop wrapped early",
       [](Song& s, bool) {
         for (Sample& sample : s.samples) sample.loopLength = sample.loopLength * 3 / 4;
       },
       false},
      {"slides twice as fast",
       [](Song& s, bool) {
         for (modwriter::Pattern& p : s.patterns)
           for (Cell& c : p.cells)
             if (c.effect >= 1 && c.effect <= 3) c.parameter *= 2;
       },
       false},
  };
  for (const Format& format : formats) {
    const std::vector<uint8_t> reference = format.write(format.reference);
    for (const Case& c : cases) {
      Song wrong = format.ours;
      c.spoil(wrong, format.xm);
      std::printf("%s, %s: ", format.name, c.what);
      const Comparison result = compare(format.write(wrong), reference, format.ticks);
      if (c.timingWrong) EXPECT_FALSE(result.timingMatches) << format.name << ", " << c.what;
      else EXPECT_LT(result.worst, 0.95) << format.name << ", " << c.what;
    }
  }
}

}  // namespace kro
