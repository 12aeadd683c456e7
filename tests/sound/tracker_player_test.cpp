// The tracker mixer and player: saturation, fades, module switching, and the
// threads streaming into the WAV output on the virtual clock.
#include "tests/sound/sound_test_support.h"
#include "tests/sound/tracker_test_support.h"

#include <limits>
#include <ostream>
#include <string>

namespace kro {

namespace {

using modwriter::Cell;
using modwriter::Sample;
using modwriter::Song;

// An XM whose channel c plays the constant values[c] (centre pan) from row 0.
Song constantSong(const std::vector<int16_t>& values) {
  Song song;
  song.channels = static_cast<int32_t>(values.size());
  song.patterns.emplace_back(64, song.channels);
  for (int32_t c = 0; c < song.channels; ++c) {
    Sample sample;
    sample.sixteenBit = true;
    sample.data.assign(16, values[static_cast<size_t>(c)]);
    sample.loopType = 1;
    sample.loopLength = 16;
    sample.panning = 255;  // with the channel's 0.5: centre
    song.samples.push_back(sample);
    song.patterns[0].cells[static_cast<size_t>(c)] = {49, c + 1, 0, 0, 0};
  }
  return song;
}

Song constantSong(int32_t channels, int16_t value) {
  return constantSong(std::vector<int16_t>(static_cast<size_t>(channels), value));
}

// A MOD whose one row ends the song (D00 moves past the last order).
std::vector<uint8_t> oneRowSong(int32_t tag) {
  Song song;
  song.patterns.emplace_back(64, 4);
  song.patterns[0].cells[0] = {428, 1, 0, 0xD, 0};
  Sample sample;
  sample.data = modwriter::squareWave(32, 50 + tag);
  sample.loopType = 1;
  sample.loopLength = 32;
  song.samples.push_back(sample);
  return modwriter::writeMod(song);
}

// A MOD whose channel 0 plays the constant 8-bit value (x128 in the mix) from row 0.
std::vector<uint8_t> constantMod(int16_t value) {
  Song song;
  song.patterns.emplace_back(64, 4);
  song.patterns[0].cells[0] = {428, 1, 0, 0, 0};
  Sample sample;
  sample.data.assign(16, value);
  sample.loopType = 1;
  sample.loopLength = 16;
  song.samples.push_back(sample);
  return modwriter::writeMod(song);
}

enum class Mix { kSilent, kHalf, kFull };

// A module whose mix is one frame throughout, and that frame at the full
// volume (63/64 of the sample) and at half of it.
struct LimitModule {
  const char* name;
  std::vector<uint8_t> (*bytes)();
  int16_t full[2];
  int16_t half[2];
};

void PrintTo(const LimitModule& module, std::ostream* out) { *out << module.name; }

}  // namespace

class TrackerMixer : public TrackerTest {};

TEST_F(TrackerMixer, SumsSaturateAtPlusAndMinus32767) {
  struct Case {
    int32_t channels;
    int16_t value;
    int16_t left;
  };
  // Each channel gives trunc(value x 63/64), half of it to each side.
  const Case cases[] = {{4, 30000, 32767}, {4, -30000, -32767}, {2, 10000, 2 * 4921}, {2, -10000, -2 * 4921}};
  for (const Case& c : cases) {
    stopMusicPlayer();
    play(modwriter::writeXm(constantSong(c.channels, c.value)));
    const std::vector<int16_t> block = tick();
    for (size_t i = 0; i < block.size(); i += 2) {
      ASSERT_EQ(block[i], c.left) << c.value;
      ASSERT_EQ(block[i + 1], c.value > 0 ? std::min(32767, c.left + c.channels) : std::max(-32767, c.left - c.channels))
          << c.value;
    }
  }
}

// The sum is clamped after every channel in channel order, so a channel after
// the clamp pulls the level down from 32767, not from the plain sum.
TEST_F(TrackerMixer, SumIsClampedAfterEveryChannelInOrder) {
  play(modwriter::writeXm(constantSong({30000, 30000, 30000, -30000})));
  const std::vector<int16_t> block = tick();
  // Each channel gives trunc(value x 63/64) = +/-29531: 14765 to the left, 14766 to the right.
  for (size_t i = 0; i < block.size(); i += 2) {
    ASSERT_EQ(block[i], 32767 - 14765);
    ASSERT_EQ(block[i + 1], 32767 - 14766);
  }
}

TEST_F(TrackerMixer, ModChannelsPanAtTheCentre) {
  Song song;
  song.patterns.emplace_back(64, 4);
  song.patterns[0].cells[0] = {428, 1, 0, 0, 0};
  Sample sample;
  sample.data = modwriter::squareWave(32, 101);
  sample.loopType = 1;
  sample.loopLength = 32;
  song.samples.push_back(sample);
  play(modwriter::writeMod(song));
  const std::vector<int16_t> block = tick();
  ASSERT_GT(peak(block), 0);
  for (size_t i = 0; i < block.size(); i += 2) ASSERT_LE(std::abs(block[i] - block[i + 1]), 1);
}

TEST_F(TrackerMixer, FadesMoveTheVolumeBetweenTicks) {
  struct Case {
    const char* what;
    float start;
    float limit;
    int32_t mode;
    int32_t ticks;
    float volume;
    int32_t modeAfter;
  };
  const Case cases[] = {
      {"down in ten steps", 1.0f, 1.0f, 1, 11, 0.0f, -1},
      {"up in ten steps", 0.0f, 1.0f, 2, 10, 1.0f, -1},
      {"silence at once", 0.8f, 1.0f, 3, 1, 0.0f, -1},
      {"full at once", 0.2f, 1.0f, 4, 1, 1.0f, -1},
      {"full under a limit", 0.2f, 0.5f, 4, 1, 0.5f, -1},
      {"a limit alone", 0.9f, 0.3f, 5, 3, 0.3f, 5},
  };
  play(oneRowSong(0));
  for (const Case& c : cases) {
    musicVolume = c.start;
    setMusicVolumeLimit(c.limit);
    setMusicFadeMode(c.mode);
    for (int32_t t = 0; t < c.ticks; ++t) tick();
    EXPECT_NEAR(musicVolume.load(), c.volume, 1e-6) << c.what;
    EXPECT_EQ(musicFadeMode(), c.modeAfter) << c.what;
  }
  // Fading down takes ten ticks of 0.1 and then stays at 0.
  musicVolume = 1.0f;
  setMusicVolumeLimit(1.0f);
  setMusicFadeMode(1);
  for (int32_t t = 0; t < 10; ++t) tick();
  EXPECT_NEAR(musicVolume.load(), 0.0f, 1e-6);
  for (int32_t t = 0; t < 5; ++t) tick();
  EXPECT_EQ(musicVolume.load(), 0.0f);
  EXPECT_EQ(musicFadeMode(), -1);
}

namespace {

class TrackerVolumeLimit : public TrackerTest, public ::testing::WithParamInterface<LimitModule> {
 protected:
  // Renders a tick: the first frame that is not the module's frame at this
  // mix, or -1 when every frame is.
  static int32_t tickFrameOff(Mix mix) {
    const LimitModule& module = GetParam();
    const int16_t silent[2] = {0, 0};
    const int16_t* frame = mix == Mix::kFull ? module.full : mix == Mix::kHalf ? module.half : silent;
    const std::vector<int16_t> block = tick();
    for (size_t i = 0; i < block.size(); i += 2)
      if (block[i] != frame[0] || block[i + 1] != frame[1]) return static_cast<int32_t>(i / 2);
    return -1;
  }
  static constexpr float kInf = std::numeric_limits<float>::infinity();
  static constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
};

// The limit holds within the volume's own range, whatever a script gives: at
// 0 and below (an infinity, a huge value) the music is silent, at 1 and above
// it limits nothing, and NaN changes nothing. Within the range the frames are
// those the limit has always given.
TEST_P(TrackerVolumeLimit, HoldsWithinTheVolumesRange) {
  struct Case {
    float limit;
    float start;  // the volume before the tick
    Mix mix;
  };
  const Case cases[] = {
      {kNan, 1.0f, Mix::kFull},    {kNan, 0.5f, Mix::kHalf},     {kInf, 1.0f, Mix::kFull},
      {kInf, 0.5f, Mix::kHalf},    {1e30f, 1.0f, Mix::kFull},    {3e9f, 1.0f, Mix::kFull},
      {2.0f, 1.0f, Mix::kFull},    {1.0f, 1.0f, Mix::kFull},     {0.5f, 1.0f, Mix::kHalf},
      {0.0f, 1.0f, Mix::kSilent},  {-kInf, 1.0f, Mix::kSilent},  {-1e30f, 1.0f, Mix::kSilent},
      {-3e9f, 1.0f, Mix::kSilent}, {-1.0f, 1.0f, Mix::kSilent},
  };
  play(GetParam().bytes());
  for (const Case& c : cases) {
    musicVolume = c.start;
    setMusicVolumeLimit(c.limit);
    EXPECT_EQ(tickFrameOff(c.mix), -1) << c.limit << " from " << c.start;
    EXPECT_EQ(musicVolume.load(), c.mix == Mix::kFull ? 1.0f : c.mix == Mix::kHalf ? 0.5f : 0.0f) << c.limit;
  }
}

// Whatever another writer leaves in the master volume mixes as a volume
// within 0..1: NaN and values below 0 silence, values above 1 play at full.
TEST_P(TrackerVolumeLimit, AnyMasterVolumeMixesWithinTheRange) {
  struct Case {
    float master;
    Mix mix;
  };
  const Case cases[] = {
      {kNan, Mix::kSilent},  {-kInf, Mix::kSilent}, {-1e30f, Mix::kSilent}, {-3e9f, Mix::kSilent},
      {-1.0f, Mix::kSilent}, {kInf, Mix::kFull},    {1e30f, Mix::kFull},     {3e9f, Mix::kFull},
      {2.0f, Mix::kFull},    {0.5f, Mix::kHalf},
  };
  play(GetParam().bytes());
  for (const Case& c : cases) {
    musicVolume = c.master;
    EXPECT_EQ(tickFrameOff(c.mix), -1) << c.master;
  }
}

// MOD: 100 x 128 = 12800 at level 63 and trunc(63 x 0.5) = 31 of 64 gives
// 12600 and 6200, half to each side. XM: trunc(20000 x 63/64) = 19687 and
// trunc(20000 x 63/128) = 9843, the odd unit to the right.
INSTANTIATE_TEST_SUITE_P(Formats, TrackerVolumeLimit,
                         ::testing::Values(LimitModule{"Mod", [] { return constantMod(100); }, {6300, 6300}, {3100, 3100}},
                                           LimitModule{"Xm", [] { return modwriter::writeXm(constantSong(1, 20000)); },
                                                       {9843, 9844}, {4921, 4922}}),
                         [](const ::testing::TestParamInfo<LimitModule>& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(TrackerMixer, SongEndsMoveToTheNextModuleAndWrap) {
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(load(oneRowSong(i)), i);
  prepareMusicRender();
  ASSERT_EQ(currentModule.load(), moduleTable[0]);
  selectModule(7);  // not loaded: ignored
  selectModule(2);
  tick();
  EXPECT_EQ(currentModule.load(), moduleTable[2]);
  for (int32_t t = 0; t < 6; ++t) tick();
  EXPECT_EQ(currentModule.load(), moduleTable[0]);  // module 2 ended: wrapped to 0
  setStayOnModule(1);
  for (int32_t t = 0; t < 6; ++t) tick();
  EXPECT_EQ(currentModule.load(), moduleTable[0]);
  setStayOnModule(0);
  for (int32_t t = 0; t < 6; ++t) tick();
  EXPECT_EQ(currentModule.load(), moduleTable[1]);
}

// A block that holds ticks of a wide module and then of a narrower one mixes
// the wide module's channels throughout: the narrower module's ticks leave
// them silent, in this block and the next.
TEST_F(TrackerMixer, ANarrowerModuleSilencesTheWiderOnesChannels) {
  ASSERT_EQ(load(modwriter::writeXm(constantSong(8, 1000))), 0);
  ASSERT_EQ(load(modwriter::writeXm(constantSong(2, 1000))), 1);
  prepareMusicRender();
  // Each channel gives trunc(1000 x 63/64) = 984, 492 to each side; a whole
  // block of the wide module fills every channel's buffer.
  EXPECT_EQ(renderMusic(kMusicBlockFrames)[2 * (kMusicBlockFrames - 1)], 8 * 492);
  selectModule(1);
  for (int32_t b = 0; b < 2; ++b) {
    const int16_t* block = renderMusic(kMusicBlockFrames);
    const int32_t from = b == 0 ? trackerReplay.samplesPerTick : 0;  // the wide module's last tick first
    for (int32_t i = 0; i < from; ++i) ASSERT_EQ(block[2 * i], 8 * 492) << i;
    for (int32_t i = from; i < kMusicBlockFrames; ++i) ASSERT_EQ(block[2 * i], 2 * 492) << b << " " << i;
  }
}

TEST_F(TrackerMixer, NothingToRenderGivesSilence) {
  const int16_t* block = renderMusic(kMusicBlockFrames);  // nothing prepared
  EXPECT_EQ(peak(std::vector<int16_t>(block, block + 2 * kMusicBlockFrames)), 0);
  prepareMusicRender();  // no module loaded
  block = renderMusic(kMusicBlockFrames);
  EXPECT_EQ(peak(std::vector<int16_t>(block, block + 2 * kMusicBlockFrames)), 0);
  // A module loaded later is picked up at the next block.
  ASSERT_EQ(load(oneRowSong(0)), 0);
  block = renderMusic(kMusicBlockFrames);
  EXPECT_GT(peak(std::vector<int16_t>(block, block + 2 * kMusicBlockFrames)), 0);
}

class TrackerPlayerThreads : public SoundDeviceTest {
 protected:
  void SetUp() override {
    SoundDeviceTest::SetUp();
    resetPlayerWords();
  }
  void TearDown() override {
    resetPlayerWords();
    SoundDeviceTest::TearDown();
  }
  static void resetPlayerWords() {
    stopMusicPlayer();
    setMusicVolumeLimit(1.0f);
    setMusicFadeMode(-1);
    setStayOnModule(1);
    musicVolume = 1.0f;
  }
  static void playFor(int milliseconds) {
    for (int t = 0; t < milliseconds; ++t) {
      testStepVirtualClock(1);
      ASSERT_TRUE(testWaitForThreadsAsleep());
      ASSERT_TRUE(testWaitForSoundMixer());
    }
  }
};

TEST_F(TrackerPlayerThreads, StreamsTheRenderedBlocksIntoTheRing) {
  const Song song = constantSong(2, 8000);
  const std::vector<uint8_t> bytes = modwriter::writeXm(song);
  // What the player must stream: its own blocks, rendered here first.
  ASSERT_EQ(loadTrackerModuleData(bytes.data(), bytes.size()), 0);
  prepareMusicRender();
  std::vector<int16_t> expected;
  for (int32_t b = 0; b < 12; ++b) {
    const int16_t* block = renderMusic(kMusicBlockFrames);
    expected.insert(expected.end(), block, block + 2 * kMusicBlockFrames);
  }
  stopMusicPlayer();

  startMusicPlayer();
  ASSERT_TRUE(musicPlayerRunning());
  ASSERT_EQ(loadTrackerModuleData(bytes.data(), bytes.size()), 0);  // picked up at a tick boundary
  // The ring may already hold up to ~0.75 s of silence rendered before the
  // module came: play long enough that 0.6 s of song follows it before the stop.
  playFor(2000);
  stopMusicPlayer();
  EXPECT_FALSE(musicPlayerRunning());
  EXPECT_EQ(moduleCount.load(), 0);
  EXPECT_EQ(currentModule.load(), nullptr);
  selectModule(0);  // the freed modules are out of reach

  const WavRecording wav = finish();
  ASSERT_TRUE(wav.headerMatches);
  size_t first = 0;
  while (first < wav.samples.size() && wav.samples[first] == 0) ++first;
  ASSERT_LT(first, wav.samples.size());
  first &= ~size_t{1};
  // The first block went out before the module came: silence, then the song from its start.
  size_t from = 0;
  while (from < expected.size() && expected[from] == 0) ++from;
  from &= ~size_t{1};
  const size_t compared = std::min<size_t>(2 * 44100 * 6 / 10, wav.samples.size() - first);
  size_t mismatches = 0;
  for (size_t i = 0; i < compared; ++i) mismatches += wav.samples[first + i] != expected[from + i];
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(compared, size_t{2 * 44100 / 2});
}

TEST_F(TrackerPlayerThreads, NoSoundDeviceStartsNothing) {
  killSoundDevice();
  testSetSoundDeviceMissing(true);
  initSoundDevice(testWindow());
  testSetSoundDeviceMissing(false);
  startMusicPlayer();
  EXPECT_FALSE(musicPlayerRunning());
}

}  // namespace kro
