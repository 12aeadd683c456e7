// Replay against this player's own rules: timing, the row commands where it
// differs from other trackers, sample ends and loops, XM notes and envelopes.
#include "tests/sound/tracker_test_support.h"

#include <utility>

namespace kro {

namespace {

using modwriter::Cell;
using modwriter::Sample;
using modwriter::Song;

constexpr int32_t kC2 = 428;  // an Amiga period: note 49 of the finetune-0 row

Sample loopedSquare() {
  Sample sample;
  sample.data = modwriter::squareWave(32, 100);
  sample.loopType = 1;
  sample.loopLength = 32;
  return sample;
}

Song replayModSong(int32_t patterns = 1) {
  Song song;
  song.orders.clear();
  for (int32_t p = 0; p < patterns; ++p) {
    song.patterns.emplace_back(64, 4);
    song.orders.push_back(p);
  }
  song.samples.push_back(loopedSquare());
  return song;
}

Song replayXmSong(int32_t speed) {
  Song song;
  song.channels = 2;
  song.tempo = speed;
  song.patterns.emplace_back(16, 2);
  Sample sample;
  sample.sixteenBit = true;
  sample.data = modwriter::squareWave(32, 20000);
  sample.loopType = 1;
  sample.loopLength = 32;
  song.samples.push_back(sample);
  return song;
}

Cell& cell(Song& song, int32_t pattern, int32_t row, int32_t channel) {
  return song.patterns[static_cast<size_t>(pattern)].cells[static_cast<size_t>(row * song.channels + channel)];
}

// (order, row) before each of the next `ticks` ticks.
std::vector<std::pair<int32_t, int32_t>> positions(int32_t ticks) {
  std::vector<std::pair<int32_t, int32_t>> seen;
  for (int32_t t = 0; t < ticks; ++t) {
    seen.emplace_back(trackerReplay.orderPosition, trackerReplay.row);
    renderMusic(trackerReplay.samplesPerTick);
  }
  return seen;
}

}  // namespace

class Replay : public TrackerTest {};

TEST_F(Replay, TempoAndSpeedCommands) {
  struct Case {
    int32_t parameter;
    int32_t speed;
    float ticksPerSecond;
    int32_t samplesPerTick;
  };
  // Up to 32 sets the speed (F00 too); above it 2 x 0.2 ticks per second per unit.
  const Case cases[] = {{0x06, 6, 50.0f, 882}, {0x20, 32, 50.0f, 882}, {0x21, 6, 13.2f, 3340},
                        {0x7D, 6, 50.0f, 882}, {0x96, 6, 60.0f, 735},  {0x00, 0, 50.0f, 882}};
  for (const Case& c : cases) {
    stopMusicPlayer();
    Song song = replayModSong();
    cell(song, 0, 0, 0) = {0, 0, 0, 0xF, c.parameter};
    play(modwriter::writeMod(song));
    renderMusic(trackerReplay.samplesPerTick);
    EXPECT_EQ(trackerReplay.speed, c.speed) << c.parameter;
    EXPECT_FLOAT_EQ(trackerReplay.ticksPerSecond, c.ticksPerSecond) << c.parameter;
    EXPECT_EQ(trackerReplay.samplesPerTick, c.samplesPerTick) << c.parameter;
  }
  // Speed 0 moves on a row every tick.
  EXPECT_EQ(trackerReplay.row, 1);
}

TEST_F(Replay, SpeedSixAt125BpmPlays5292FramesARow) {
  play(modwriter::writeMod(replayModSong()));
  int32_t frames = 0;
  while (trackerReplay.row == 0) {
    frames += trackerReplay.samplesPerTick;
    renderMusic(trackerReplay.samplesPerTick);
  }
  EXPECT_EQ(frames, 5292);
}

TEST_F(Replay, PatternDelayHoldsTicksNotRows) {
  Song song = replayModSong();
  cell(song, 0, 0, 1) = {0, 0, 0, 0xE, 0xE2};
  play(modwriter::writeMod(song));
  int32_t ticks = 0;
  while (trackerReplay.row == 0) {
    ++ticks;
    renderMusic(trackerReplay.samplesPerTick);
  }
  EXPECT_EQ(ticks, 8);
}

TEST_F(Replay, PatternBreakTakesItsParameterAsAPlainRow) {
  Song song = replayModSong(4);
  cell(song, 0, 0, 2) = {0, 0, 0, 0xD, 0x10};
  cell(song, 1, 5, 2) = {0, 0, 0, 0xD, 0x70};  // past the pattern: row 0 of the one after
  play(modwriter::writeMod(song));
  const auto seen = positions(6 * 1 + 1);
  EXPECT_EQ(seen.back(), std::make_pair(1, 16));
  // A row past the next pattern's end moves on to row 0 of the pattern after it.
  stopMusicPlayer();
  cell(song, 0, 0, 2) = {0, 0, 0, 0xD, 0x05};
  play(modwriter::writeMod(song));
  EXPECT_EQ(positions(13).back(), std::make_pair(3, 0));
}

TEST_F(Replay, OrderJumpAndPatternLoopReadTheirRowAtOnce) {
  Song song = replayModSong(2);
  song.orders = {0, 1};
  cell(song, 0, 0, 0) = {0, 0, 0, 0xB, 0x01};
  cell(song, 1, 0, 1) = {kC2, 1, 0, 0, 0};
  play(modwriter::writeMod(song));
  const std::vector<int16_t> first = tick();
  EXPECT_EQ(trackerReplay.orderPosition, 1);
  EXPECT_GT(peak(first), 0);  // pattern 1's note sounds on the jump's own tick

  stopMusicPlayer();
  Song loop = replayModSong();
  cell(loop, 0, 0, 0) = {0, 0, 0, 0xE, 0x60};
  cell(loop, 0, 0, 1) = {0, 0, 0, 0xF, 0x01};
  cell(loop, 0, 1, 0) = {0, 0, 0, 0xE, 0x62};
  play(modwriter::writeMod(loop));
  const auto seen = positions(5);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(Replay, VolumeStopsAt63AndC40PlaysAs63) {
  Song song = replayModSong();
  song.samples[0].volume = 60;
  cell(song, 0, 0, 0) = {kC2, 1, 0, 0xA, 0x40};
  play(modwriter::writeMod(song));
  tick();
  tick();
  EXPECT_EQ(trackerReplay.channels[0].volume, 63);
  std::vector<int16_t> loudest[2];
  for (int32_t i = 0; i < 2; ++i) {
    stopMusicPlayer();
    cell(song, 0, 0, 0) = {kC2, 1, 0, 0xC, i == 0 ? 0x40 : 0x3F};
    play(modwriter::writeMod(song));
    loudest[i] = tick();
  }
  EXPECT_GT(peak(loudest[0]), 0);
  EXPECT_EQ(loudest[0], loudest[1]);
}

TEST_F(Replay, ModLoopLengthTwoPlaysOnce) {
  for (const int32_t loopLength : {2, 4}) {
    stopMusicPlayer();
    Song song = replayModSong();
    song.samples[0].data.assign(64, 100);
    song.samples[0].loopLength = loopLength;
    cell(song, 0, 0, 0) = {kC2, 1, 0, 0, 0};
    play(modwriter::writeMod(song));
    const std::vector<int16_t> first = tick();
    const std::vector<int16_t> second = tick();
    EXPECT_GT(peak(first), 0) << loopLength;
    if (loopLength == 2) {
      EXPECT_EQ(peak(second), 0);
      EXPECT_EQ(trackerReplay.channels[0].period, 0);
    } else {
      EXPECT_GT(peak(second), 0);
    }
  }
}

TEST_F(Replay, ChannelsWithoutPitchOrSampleAreSilent) {
  Song song = replayModSong();
  cell(song, 0, 0, 0) = {kC2, 37, 0, 0, 0};  // a sample number past 31
  cell(song, 0, 0, 1) = {kC2, 0, 0, 0, 0};   // a note but no sample
  cell(song, 0, 0, 2) = {kC2, 9, 0, 0, 0};   // an empty sample slot
  cell(song, 0, 0, 3) = {0, 0, 0, 0x1, 4};   // a slide with no period
  play(modwriter::writeMod(song));
  EXPECT_EQ(peak(tick()), 0);
}

TEST_F(Replay, XmKeyOffCutsAndFadeoutRunsEveryRow) {
  Song song = replayXmSong(1);
  song.samples[0].fadeout = 1000;
  cell(song, 0, 0, 0) = {49, 1, 0, 0, 0};
  cell(song, 0, 4, 0) = {97, 0, 0, 0, 0};
  play(modwriter::writeXm(song));
  std::vector<int32_t> peaks;
  for (int32_t row = 0; row < 4; ++row) peaks.push_back(peak(tick()));
  // No key-off needed: the fade steps down on the first tick of every row.
  EXPECT_EQ(trackerReplay.channels[0].fadeVolume, 65536 - 3 * 1000);
  EXPECT_GT(peaks[0], peaks[3]);
  EXPECT_GT(peaks[3], 0);
  EXPECT_EQ(peak(tick()), 0);
  EXPECT_EQ(trackerReplay.channels[0].instrument, 0);
}

TEST_F(Replay, XmNotesStayInsideTheMapAndThePeriodRange) {
  Song song = replayXmSong(6);
  song.samples[0].relativeNote = 100;
  song.samples[0].map.assign(96, 5);  // sample 5 does not exist
  song.samples[0].map[95] = 0;
  cell(song, 0, 0, 0) = {96, 1, 0, 0, 0};
  cell(song, 0, 0, 1) = {20, 1, 0, 0, 0};
  play(modwriter::writeXm(song));
  tick();
  EXPECT_EQ(trackerReplay.channels[0].note, 119);
  EXPECT_EQ(trackerReplay.channels[0].sampleIndex, 0);
  EXPECT_EQ(trackerReplay.channels[1].sampleIndex, -1);
  EXPECT_GT(peak(tick()), 0);
}

// XM pitch commands move the period the way this player counts it. In
// Amiga-frequency mode its periods are twice other trackers' and the slides
// move by 8 per unit where they move by 4, which sounds the same (the reference
// checks play these). In linear-frequency mode its periods have the usual 64
// units a semitone, so the same 8 per unit slides twice as fast as elsewhere.
// Arpeggio adds 16 a unit to the finetune, an eighth of a semitone, where
// other trackers add whole semitones.
TEST_F(Replay, XmSlidesAndArpeggioMoveThePeriodByTheirOwnSteps) {
  struct Case {
    const char* what;
    bool linear;
    Cell rows[3];  // the last row's ticks are watched
    int32_t periods[4];
  };
  const Cell c4 = {49, 1, 0, 0, 0};  // period 3,420, or 4,544 in linear mode
  const Cell none = {};
  const Case cases[] = {
      {"1xx", false, {c4, none, {0, 0, 0, 0x1, 0x10}}, {3420, 3292, 3164, 3036}},
      {"2xx", false, {c4, none, {0, 0, 0, 0x2, 0x10}}, {3420, 3548, 3676, 3804}},
      {"1xx linear", true, {c4, none, {0, 0, 0, 0x1, 0x10}}, {4544, 4416, 4288, 4160}},
      {"2xx linear", true, {c4, none, {0, 0, 0, 0x2, 0x01}}, {4544, 4552, 4560, 4568}},
      {"1xx stops at note 95", false, {{90, 1, 0, 0, 0}, none, {0, 0, 0, 0x1, 0xFF}}, {320, 239, 239, 239}},
      {"2xx stops at note 0", false, {{1, 1, 0, 0, 0}, none, {0, 0, 0, 0x2, 0xFF}}, {54720, 56760, 57976, 57976}},
      {"3xx", false, {c4, none, {53, 0, 0, 0x3, 0x10}}, {3420, 3292, 3164, 3036}},
      {"3xx reaching its note", false, {c4, none, {50, 0, 0, 0x3, 0x10}}, {3420, 3292, 3228, 3228}},
      {"5xy at the last speed", false, {c4, {49, 0, 0, 0x3, 0x08}, {44, 0, 0, 0x5, 0x02}}, {3420, 3484, 3548, 3612}},
      {"E1x once", false, {c4, none, {0, 0, 0, 0xE, 0x14}}, {3388, 3388, 3388, 3388}},
      {"E2x once", false, {c4, none, {0, 0, 0, 0xE, 0x24}}, {3452, 3452, 3452, 3452}},
      {"0xy", false, {c4, none, {0, 0, 0, 0x0, 0x47}}, {3420, 3322, 3251, 3420}},
  };
  for (const Case& c : cases) {
    stopMusicPlayer();
    Song song = replayXmSong(4);
    song.linear = c.linear;
    for (int32_t row = 0; row < 3; ++row) cell(song, 0, row, 0) = c.rows[row];
    play(modwriter::writeXm(song));
    for (int32_t t = 0; t < 8; ++t) tick();
    for (int32_t t = 0; t < 4; ++t) {
      tick();
      EXPECT_EQ(trackerReplay.channels[0].outputPeriod, c.periods[t]) << c.what << ", tick " << t;
    }
  }
}

// MOD arpeggio steps through the period table's finetune rows, a sixteenth of
// a semitone each, and the last step stays as the channel's period.
TEST_F(Replay, ModArpeggioStepsFinetuneRowsAndKeepsTheLast) {
  Song song = replayModSong();
  cell(song, 0, 0, 0) = {kC2, 1, 0, 0x0, 0x37};
  play(modwriter::writeMod(song));
  const int32_t note = 49;
  const int32_t expected[] = {notePeriodTable[8][note], notePeriodTable[11][note], notePeriodTable[15][note]};
  for (int32_t t = 0; t < 6; ++t) {
    tick();
    EXPECT_EQ(trackerReplay.channels[0].outputPeriod, expected[t % 3]) << "tick " << t;
  }
  tick();
  EXPECT_EQ(trackerReplay.channels[0].period, notePeriodTable[15][note]);
}

// A note starts its vibrato from the wave's start in both formats: a note
// struck again with the same vibrato plays its first tick as the first note did.
TEST_F(Replay, NoteStartsResetTheVibratoPosition) {
  struct Case {
    const char* what;
    bool xm;
    Cell note;
    Cell held;
  };
  const Case cases[] = {
      {"MOD", false, {kC2, 1, 0, 0x4, 0x3F}, {0, 0, 0, 0x4, 0x3F}},
      {"XM", true, {49, 1, 0, 0x4, 0x3F}, {0, 0, 0, 0x4, 0x3F}},
  };
  for (const Case& c : cases) {
    stopMusicPlayer();
    Song song = c.xm ? replayXmSong(2) : replayModSong();
    cell(song, 0, 0, 0) = c.note;
    cell(song, 0, 1, 0) = c.held;
    cell(song, 0, 2, 0) = c.note;
    play(c.xm ? modwriter::writeXm(song) : modwriter::writeMod(song));
    const int32_t ticksPerRow = trackerReplay.speed;
    const std::vector<int16_t> first = tick();
    for (int32_t t = 1; t < 2 * ticksPerRow; ++t) tick();
    EXPECT_NE(trackerReplay.channels[0].vibratoPosition, 0) << c.what;
    EXPECT_EQ(tick(), first) << c.what;
  }
}

// Vibrato and tremolo positions and the envelope clocks of a note held for
// ever (driven here to the ends of their range) wrap or stop, never overflow.
TEST_F(Replay, HeldNotesKeepTheirCountersInRange) {
  Song song = replayXmSong(2);
  for (int32_t row = 0; row < 4; ++row) {
    cell(song, 0, row, 0) = {row == 0 ? 49 : 0, row == 0 ? 1 : 0, 0, 0x4, 0xFF};
    cell(song, 0, row, 1) = {row == 0 ? 49 : 0, row == 0 ? 1 : 0, 0, 0x7, 0xFF};
  }
  play(modwriter::writeXm(song));
  tick();
  for (TrackerChannel& ch : trackerReplay.channels) {
    ch.vibratoPosition = INT32_MAX - 3;
    ch.tremoloPosition = INT32_MAX - 3;
    ch.volumeEnvelopeClock = INT32_MAX - 1;
    ch.panningEnvelopeClock = INT32_MAX - 1;
  }
  for (int32_t t = 0; t < 4; ++t) EXPECT_GT(peak(tick()), 0) << "tick " << t;
  const TrackerChannel& vibrato = trackerReplay.channels[0];
  const TrackerChannel& tremolo = trackerReplay.channels[1];
  // Four steps of 15 from the last step of the wave's period (INT32_MAX & 63 is 63).
  EXPECT_EQ(vibrato.vibratoPosition, (60 + 4 * 15) & 63);
  EXPECT_EQ(tremolo.tremoloPosition, (60 + 4 * 15) & 63);
  EXPECT_EQ(vibrato.volumeEnvelopeClock, INT32_MAX);
  EXPECT_EQ(tremolo.panningEnvelopeClock, INT32_MAX);
}

TEST(XmEnvelope, FixedSustainAndLoopEvaluation) {
  XmInstrument instrument;
  TrackerEnvelope& volume = instrument.volumeEnvelope;
  const uint16_t xs[] = {0, 10, 20};
  const uint16_t ys[] = {64, 32, 0};
  for (int32_t k = 0; k < 3; ++k) {
    volume.x[k] = xs[k];
    volume.y[k] = ys[k];
  }
  struct Case {
    const char* what;
    float (*evaluate)(const XmInstrument&, int32_t);
    uint8_t sustain, loopStart, loopEnd;
    int32_t clock;
    float value;
  };
  const Case cases[] = {
      {"start", evalVolumeEnvelopeFixed, 0, 0, 0, 0, 1.0f},
      {"between", evalVolumeEnvelopeFixed, 0, 0, 0, 15, 0.25f},
      {"past the points", evalVolumeEnvelopeFixed, 0, 0, 0, 25, 0.0f},
      {"before sustain", evalVolumeEnvelope, 1, 0, 0, 5, 0.75f},
      {"held at sustain", evalVolumeEnvelope, 1, 0, 0, 90, 0.5f},
      {"sustain at point 0", evalVolumeEnvelope, 0, 0, 0, 7, 1.0f},
      {"sustain past the points", evalVolumeEnvelope, 200, 0, 0, 5, 0.75f},
      {"looped", evalVolumeEnvelopeLoop, 0, 0, 2, 25, 0.75f},
      {"loop ending at its start holds", evalVolumeEnvelopeLoop, 0, 1, 1, 15, 0.5f},
      {"loop ending before its start holds", evalVolumeEnvelopeLoop, 0, 2, 1, 35, 0.0f},
      {"loop points past the points", evalVolumeEnvelopeLoop, 0, 0, 250, 5, 1.0f},
  };
  for (const Case& c : cases) {
    volume.sustain = c.sustain;
    volume.loopStart = c.loopStart;
    volume.loopEnd = c.loopEnd;
    EXPECT_FLOAT_EQ(c.evaluate(instrument, c.clock), c.value) << c.what;
  }
  // Every point in use: the search stops at the last pair.
  for (int32_t k = 0; k < kEnvelopePoints; ++k) volume.x[k] = static_cast<uint16_t>(10 * k);
  EXPECT_FLOAT_EQ(evalVolumeEnvelopeFixed(instrument, 115), 0.0f);
  EXPECT_FLOAT_EQ(evalPanningEnvelopeFixed(instrument, 3), 0.5f);
}

}  // namespace kro
