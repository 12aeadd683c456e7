// The MOD and XM readers, the period tables and the module table: good files,
// clamped oddities and refused files that leave the table as it was.
#include "tests/sound/tracker_test_support.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace kro {

namespace {

using modwriter::Cell;
using modwriter::Pattern;
using modwriter::Sample;
using modwriter::Song;

Song smallSong(int32_t channels, int32_t patterns) {
  Song song;
  song.channels = channels;
  song.orders.clear();
  for (int32_t p = 0; p < patterns; ++p) {
    song.patterns.emplace_back(64, channels);
    song.orders.push_back(p);
  }
  Sample sample;
  sample.data = {10, -20, 30, -40};
  song.samples.push_back(sample);
  return song;
}

void setWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width, bool bigEndian = false) {
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (bigEndian ? width - 1 - i : i);
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
  }
}

}  // namespace

TEST(PeriodTable, FinetuneRowsFollowTheFinePeriods) {
  buildPeriodTable();
  struct Case {
    int32_t note, finetune, period;
  };
  // Octave 0 takes 4 x the fine period; octave o > 0 takes 2 x it / 2^(o-1).
  const Case cases[] = {{0, 0, 4 * 14494}, {12, 0, 2 * 14494}, {37, 0, 2 * 13680 / 4},
                        {1, 0, 4 * 13680}, {0, -128, 4 * 15356}, {95, 0, 2 * finePeriod(88) / 64}};
  for (const Case& c : cases) EXPECT_EQ(xmPeriod(c.note, c.finetune), c.period) << c.note << " " << c.finetune;
  // Finetune 8 lies halfway between two fine periods, and -24 halfway between -32 and -16.
  EXPECT_EQ(xmPeriod(0, 8), static_cast<int32_t>(0.5f * 4 * 14494 + 0.5f * 4 * 14390));
  EXPECT_EQ(xmPeriod(0, -24), static_cast<int32_t>(0.5f * 4 * finePeriod(-2) + 0.5f * 4 * finePeriod(-1)));
  EXPECT_EQ(notePeriodTable[8][37], 1710);
  EXPECT_EQ(notePeriodTable[0][0], xmPeriod(0, -64) / 4);
  EXPECT_EQ(notePeriodTable[15][107], xmPeriod(107, 56) / 4);
}

class ModuleLoading : public TrackerTest {};

TEST_F(ModuleLoading, ModPeriodsBecomeNotesOfTheFinetuneZeroRow) {
  struct Case {
    int32_t period;
    uint16_t note;
  };
  // Within 2 of half the row-8 period: 1710 / 2 = 855.
  const Case cases[] = {{856, 37}, {853, 37}, {857, 37}, {858, kNoNote}, {0, kNoNote}, {4000, kNoNote}};
  Song song = smallSong(4, 1);
  for (size_t i = 0; i < std::size(cases); ++i) song.patterns[0].cells[i * 4].note = cases[i].period;
  ASSERT_EQ(load(modwriter::writeMod(song)), 0);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(moduleTable[0]->patterns[0].cells[i * 4].note, cases[i].note) << cases[i].period;
}

TEST_F(ModuleLoading, ModTagGivesTheChannelCountAndPatternSize) {
  struct Case {
    int32_t channels;
    char tag;
  };
  for (const Case c : {Case{4, 'M'}, Case{6, '6'}, Case{8, '8'}, Case{16, '1'}}) {
    Song song = smallSong(c.channels, 2);
    Cell& last = song.patterns[1].cells.back();
    last = {428, 1, 0, 0xC, 0x20};
    const std::vector<uint8_t> bytes = modwriter::writeMod(song);
    EXPECT_EQ(bytes[1080], c.tag);
    // Header, two patterns of 64 rows x channels x 4 bytes, then the sample.
    EXPECT_EQ(bytes.size(), 1084u + 2 * 64 * 4 * static_cast<size_t>(c.channels) + 4);
    stopMusicPlayer();
    ASSERT_EQ(load(bytes), 0) << c.channels;
    const TrackerModule& module = *moduleTable[0];
    EXPECT_EQ(module.type, kModModule);
    EXPECT_EQ(module.channelCount, c.channels);
    EXPECT_EQ(module.patternCount, 2);
    EXPECT_EQ(module.patterns[1].rowCount, 64);
    const TrackerCell& cell = module.patterns[1].cells.back();
    EXPECT_EQ(cell.instrument, 1);
    EXPECT_EQ(cell.effect, 0xC);
    EXPECT_EQ(cell.parameter, 0x20);
    // Signed bytes x 128, then ten silent values.
    const std::vector<int16_t> expected = {1280, -2560, 3840, -5120, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(module.samples[1].data, expected);
    EXPECT_EQ(module.samples[1].length, 4);
  }
}

TEST_F(ModuleLoading, ModSampleHeadersCountWordsAndSignedFinetunes) {
  Song song = smallSong(4, 1);
  song.samples[0].data.assign(64, 1);
  song.samples[0].finetune = -3;  // stored as 13
  song.samples[0].volume = 48;
  song.samples[0].loopType = 1;
  song.samples[0].loopStart = 8;
  song.samples[0].loopLength = 40;
  ASSERT_EQ(load(modwriter::writeMod(song)), 0);
  const TrackerSample& sample = moduleTable[0]->samples[1];
  EXPECT_EQ(sample.length, 64);
  EXPECT_EQ(sample.finetune, -3);
  EXPECT_EQ(sample.volume, 48);
  EXPECT_EQ(sample.loopStart, 8);
  EXPECT_EQ(sample.loopLength, 40);
}

TEST_F(ModuleLoading, XmSamplesAreDeltaDecodedAndSixteenBitLengthsHalved) {
  Song song = smallSong(2, 1);
  song.samples[0].data = {16, 32};  // stored as the bytes 0x10, 0x10
  Sample wide;
  wide.sixteenBit = true;
  wide.data = {1000, -1000, 30000, -30000};
  wide.loopType = 2;
  wide.loopStart = 1;
  wide.loopLength = 2;
  wide.relativeNote = -12;
  wide.finetune = -100;
  song.samples.push_back(wide);
  Sample empty;
  empty.noSamples = true;
  song.samples.insert(song.samples.begin(), empty);
  const std::vector<uint8_t> bytes = modwriter::writeXm(song);
  ASSERT_EQ(load(bytes), 0);
  const TrackerModule& module = *moduleTable[0];
  EXPECT_EQ(module.type, kXmModule);
  ASSERT_EQ(module.instrumentCount, 3);
  EXPECT_EQ(module.instruments[1].sampleCount, 0);
  ASSERT_EQ(module.instruments[2].sampleCount, 1);
  EXPECT_EQ(module.instruments[2].samples[0].data, (std::vector<int16_t>{4096, 8192}));
  const TrackerSample& sample = module.instruments[3].samples[0];
  // The header says 8, 2 and 4 bytes.
  EXPECT_EQ(sample.length, 4);
  EXPECT_EQ(sample.loopStart, 1);
  EXPECT_EQ(sample.loopLength, 2);
  EXPECT_EQ(sample.loopType, 2);
  EXPECT_EQ(sample.relativeNote, -12);
  EXPECT_EQ(sample.finetune, -100);
  EXPECT_EQ(sample.data, wide.data);
}

TEST_F(ModuleLoading, OddValuesAreClampedNotTrusted) {
  Song song = smallSong(2, 1);
  song.bpm = 5;  // ticks longer than a channel buffer: played at 9
  song.samples[0].data.assign(10, 5);
  song.samples[0].loopType = 1;
  song.samples[0].loopStart = 6;
  song.samples[0].loopLength = 100;  // runs past the end
  Sample emptyLoop = song.samples[0];
  emptyLoop.loopLength = 0;
  Sample outside = song.samples[0];
  outside.loopStart = 50;
  song.samples.push_back(emptyLoop);
  song.samples.push_back(outside);
  std::vector<uint8_t> bytes = modwriter::writeXm(song);
  // Cell notes past key-off name no note: the first cell's note byte follows the pattern header.
  bytes[336 + 9] = 120;
  ASSERT_EQ(load(bytes), 0);
  const TrackerModule& module = *moduleTable[0];
  EXPECT_EQ(module.defaultBpm, kMinXmBpm);
  EXPECT_EQ(module.patterns[0].cells[0].note, kNoNote);
  const TrackerSample& clipped = module.instruments[1].samples[0];
  EXPECT_EQ(clipped.loopType, 1);
  EXPECT_EQ(clipped.loopStart, 6);
  EXPECT_EQ(clipped.loopLength, 4);
  EXPECT_EQ(module.instruments[2].samples[0].loopType, 0);
  EXPECT_EQ(module.instruments[3].samples[0].loopType, 0);

  // A MOD cut short inside its sample data keeps what the file holds.
  Song mod = smallSong(4, 1);
  mod.samples[0].data.assign(100, 3);
  std::vector<uint8_t> modBytes = modwriter::writeMod(mod);
  modBytes.resize(modBytes.size() - 40);
  ASSERT_EQ(load(modBytes), 1);
  EXPECT_EQ(moduleTable[1]->samples[1].length, 60);
  EXPECT_EQ(moduleTable[1]->samples[1].data.size(), 70u);
}

TEST_F(ModuleLoading, RefusedFilesLoadNothingAndKeepWhatWasLoaded) {
  const std::vector<uint8_t> xm = modwriter::writeXm(smallSong(2, 2));
  const std::vector<uint8_t> mod = modwriter::writeMod(smallSong(4, 2));
  ASSERT_EQ(load(mod), 0);
  TrackerModule* const first = moduleTable[0];
  const size_t pattern = 336;  // the first XM pattern header
  const size_t instrument = pattern + 2 * (9 + 64 * 2 * 5);
  struct Case {
    const char* what;
    bool isXm;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"33 channels", true, [](std::vector<uint8_t>& b) { setWord(b, 68, 33, 2); }},
      {"no channels", true, [](std::vector<uint8_t>& b) { setWord(b, 68, 0, 2); }},
      {"129 instruments", true, [](std::vector<uint8_t>& b) { setWord(b, 72, 129, 2); }},
      {"song length 257", true, [](std::vector<uint8_t>& b) { setWord(b, 64, 257, 2); }},
      {"song length 0", true, [](std::vector<uint8_t>& b) { setWord(b, 64, 0, 2); }},
      {"order past the patterns", true, [](std::vector<uint8_t>& b) { b[81] = 2; }},
      {"BPM 0", true, [](std::vector<uint8_t>& b) { setWord(b, 78, 0, 2); }},
      {"pattern of 0 rows", true, [=](std::vector<uint8_t>& b) { setWord(b, pattern + 5, 0, 2); }},
      {"pattern header below 9 bytes", true, [=](std::vector<uint8_t>& b) { setWord(b, pattern, 8, 4); }},
      {"packed data past the end", true, [=](std::vector<uint8_t>& b) { setWord(b, pattern + 7, 65535, 2); }},
      {"instrument header below its fields", true, [=](std::vector<uint8_t>& b) { setWord(b, instrument, 200, 4); }},
      {"sample header below 40 bytes", true, [=](std::vector<uint8_t>& b) { setWord(b, instrument + 29, 39, 4); }},
      {"sample count past the file", true, [=](std::vector<uint8_t>& b) { setWord(b, instrument + 27, 60000, 2); }},
      {"header cut short", true, [](std::vector<uint8_t>& b) { b.resize(335); }},
      {"instrument cut short", true, [=](std::vector<uint8_t>& b) { b.resize(instrument + 100); }},
      {"MOD shorter than its header", false, [](std::vector<uint8_t>& b) { b.resize(1083); }},
      {"MOD song length 0", false, [](std::vector<uint8_t>& b) { b[950] = 0; }},
      {"MOD song length past its orders", false, [](std::vector<uint8_t>& b) { b[950] = 129; }},
      {"MOD patterns cut short", false, [](std::vector<uint8_t>& b) { b.resize(1084 + 1024 + 1000); }},
      {"MOD order naming a missing pattern", false, [](std::vector<uint8_t>& b) { b[953] = 9; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.isXm ? xm : mod;
    c.spoil(bytes);
    EXPECT_EQ(load(bytes), -1) << c.what;
    EXPECT_EQ(moduleCount.load(), 1) << c.what;
    EXPECT_EQ(currentModule.load(), first) << c.what;
  }
  EXPECT_EQ(loadTrackerModule("missing.xm"), -1);
  EXPECT_EQ(moduleCount.load(), 1);
}

// Files of other tracker formats carry their mark where a MOD has title or
// sample-header bytes; each fixture below is a MOD the reader takes, with such
// a mark written in.
TEST_F(ModuleLoading, OtherTrackerFormatsAreRefusedWithANotice) {
  const auto mark = [](size_t at, std::string text) {
    return [=](std::vector<uint8_t>& b) { std::copy(text.begin(), text.end(), b.begin() + static_cast<ptrdiff_t>(at)); };
  };
  // 669: its two letters, then at most 64 samples and 128 patterns, orders
  // naming patterns or the end mark 0xFF, and break rows below 64.
  const auto header669 = [](std::vector<uint8_t>& b) {
    b[0] = 'J', b[1] = 'N', b[110] = 1, b[111] = 1, b[112] = 0;
    std::fill(b.begin() + 113, b.begin() + 241, 0xFF);
    b[113] = 0;
    std::fill(b.begin() + 369, b.begin() + 497, 63);
  };
  struct Case {
    const char* format;
    std::function<void(std::vector<uint8_t>&)> write;
  };
  const Case cases[] = {
      {"IT", mark(0, "IMPM")},
      {"S3M", mark(44, "SCRM")},
      {"MTM", mark(0, std::string("MTM\x10", 4))},
      {"STM", mark(20, "!Scream!")},
      {"Oktalyzer", mark(0, "OKTASONG")},
      {"ULT", mark(0, "MAS_UTrack_V00")},
      {"PTM", mark(44, "PTMF")},
      {"AMF", mark(0, std::string("AMF\x0E", 4))},
      {"PSM", [=](std::vector<uint8_t>& b) { mark(0, "PSM ")(b), mark(8, "FILE")(b); }},
      {"669", header669},
  };
  const std::vector<uint8_t> mod = modwriter::writeMod(smallSong(4, 1));
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = mod;
    c.write(bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(bytes), -1) << c.format;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("orvimanta: module data: ") + c.format + " format, not played (only MOD and XM are)\n");
    EXPECT_EQ(moduleCount.load(), 0) << c.format;
  }
  // A file names itself in the notice.
  std::vector<uint8_t> it = mod;
  cases[0].write(it);
  std::FILE* file = std::fopen("song.it", "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(it.data(), 1, it.size(), file);
  std::fclose(file);
  testing::internal::CaptureStderr();
  EXPECT_EQ(loadTrackerModule("song.it"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: song.it: IT format, not played (only MOD and XM are)\n");

  // The weak marks alone, or one part of a two-part mark, still read as a MOD.
  int32_t next = 0;
  for (const char* title : {"JN", "if", "PSM ", "RIFF"}) {
    std::vector<uint8_t> bytes = mod;
    mark(0, title)(bytes);
    EXPECT_EQ(load(bytes), next++) << title;
  }
}

// Pattern cells are held for the rows a pattern's packed data reaches, so a
// file of bare 256-row headers of 32 channels makes no cells, where holding
// every row would ask for thousands of times the file's size.
TEST_F(ModuleLoading, PatternsHoldOnlyTheRowsTheirDataReaches) {
  Song song;
  song.channels = kMaxTrackerChannels;
  song.tempo = 1;
  song.orders = {0, 1};
  std::vector<uint8_t> bytes = modwriter::writeXm(song);
  constexpr int32_t kPatterns = 300;
  constexpr int32_t kRows = 256;
  setWord(bytes, 70, kPatterns, 2);
  for (int32_t p = 0; p < kPatterns; ++p) {
    modwriter::put32(bytes, 9);
    modwriter::put8(bytes, 0);
    modwriter::put16(bytes, kRows);
    // The first pattern has one cell: note 49 of instrument 1 in channel 0.
    const std::vector<uint8_t> packed = p == 0 ? std::vector<uint8_t>{0x83, 49, 1} : std::vector<uint8_t>{};
    modwriter::put16(bytes, static_cast<int32_t>(packed.size()));
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  ASSERT_EQ(load(bytes), 0);
  const TrackerModule& module = *moduleTable[0];
  ASSERT_EQ(module.patterns.size(), static_cast<size_t>(kPatterns));
  size_t cellBytes = 0;
  for (const TrackerPattern& pattern : module.patterns) {
    EXPECT_EQ(pattern.rowCount, kRows);
    cellBytes += pattern.cells.capacity() * sizeof(TrackerCell);
  }
  EXPECT_LE(cellBytes, bytes.size());
  EXPECT_EQ(module.patterns[0].cells[0].note, 49);
  EXPECT_EQ(module.patterns[0].cells[0].instrument, 1);

  // The rows keep their count: at one tick a row the song reaches its second
  // order after 256 ticks of empty rows.
  prepareMusicRender();
  for (int32_t t = 0; t < kRows; ++t) {
    EXPECT_EQ(trackerReplay.orderPosition, 0);
    renderMusic(trackerReplay.samplesPerTick);
  }
  EXPECT_EQ(trackerReplay.orderPosition, 1);
  EXPECT_EQ(trackerReplay.row, 0);
}

TEST_F(ModuleLoading, TheTableHoldsThirtyTwoModules) {
  const std::vector<uint8_t> mod = modwriter::writeMod(smallSong(4, 1));
  for (int32_t i = 0; i < kMaxModules; ++i) ASSERT_EQ(load(mod), i);
  EXPECT_EQ(load(mod), -1);
  EXPECT_EQ(moduleCount.load(), kMaxModules);
  EXPECT_EQ(currentModule.load(), moduleTable[0]);
}

TEST_F(ModuleLoading, FilesAreToldApartByTheirFirstBytes) {
  const std::vector<uint8_t> xm = modwriter::writeXm(smallSong(2, 1));
  const std::vector<uint8_t> mod = modwriter::writeMod(smallSong(4, 1));
  for (const auto& [path, bytes] : {std::make_pair("song.xm", xm), std::make_pair("song.mod", mod)}) {
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  EXPECT_EQ(isXmFile("song.xm"), 1);
  EXPECT_EQ(isXmFile("song.mod"), 0);
  EXPECT_EQ(isXmFile("missing.xm"), 0);
  EXPECT_EQ(loadTrackerModule("song.xm"), 0);
  EXPECT_EQ(loadTrackerModule("song.mod"), 1);
  EXPECT_EQ(moduleTable[0]->type, kXmModule);
  EXPECT_EQ(moduleTable[1]->type, kModModule);
  EXPECT_EQ(moduleLoaded.load(), 1);
  resetMusicTables();
  EXPECT_EQ(moduleCount.load(), 0);
  EXPECT_EQ(currentModule.load(), nullptr);
}

}  // namespace kro
