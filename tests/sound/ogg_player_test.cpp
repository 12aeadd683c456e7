// The Ogg Vorbis player against vorbisfile's own decode of the same file,
// played into the WAV output while the test steps the virtual clock.
#include "tests/sound/sound_test_support.h"

#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <vector>

namespace kro {

namespace {

// A 44,100 Hz stereo tone encoded with oggenc.
std::string makeTone(const char* name, double seconds) {
  const std::string ogg = std::string(name) + ".ogg";
  char command[512];
  std::snprintf(command, sizeof command,
                "sox -q -n -r 44100 -c 2 -b 16 %s.wav synth %.3f sine 440 gain -6 && oggenc -Q -o %s %s.wav", name,
                seconds, ogg.c_str(), name);
  return std::system(command) == 0 ? ogg : std::string();
}

std::vector<int16_t> referenceDecode(const std::string& path) {
  std::vector<int16_t> samples;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) < 0) return samples;
  char buffer[4096];
  int section = 0;
  long got = 0;
  while ((got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
    const size_t at = samples.size();
    samples.resize(at + static_cast<size_t>(got) / 2);
    std::memcpy(samples.data() + at, buffer, static_cast<size_t>(got));
  }
  ov_clear(&file);
  return samples;
}

size_t firstNonZeroFrame(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i + 1 < samples.size(); i += 2)
    if (samples[i] != 0 || samples[i + 1] != 0) return i / 2;
  return samples.size() / 2;
}

class OggPlayerTest : public SoundDeviceTest {
 protected:
  void TearDown() override {
    stopOggPlayer();
    setOggVolume(1.0f);
    SoundDeviceTest::TearDown();
  }
  // Steps the clock 1 ms at a time, letting the player's threads and the mixer catch up.
  WavRecording playFor(int milliseconds) {
    for (int t = 0; t < milliseconds; ++t) {
      testStepVirtualClock(1);
      EXPECT_TRUE(testWaitForThreadsAsleep());
      EXPECT_TRUE(testWaitForSoundMixer());
    }
    stopOggPlayer();
    return finish();
  }
};

// From its first sound the output is `expected` (from its first sound), then silence.
void expectStreamThenSilence(const WavRecording& wav, const std::vector<int16_t>& expected) {
  ASSERT_TRUE(wav.headerMatches);
  const size_t out = firstNonZeroFrame(wav.samples);
  const size_t ref = firstNonZeroFrame(expected);
  ASSERT_LT(out, wav.samples.size() / 2);
  const size_t frames = expected.size() / 2 - ref;
  ASSERT_GE(wav.samples.size() / 2, out + frames);
  size_t mismatches = 0;
  for (size_t i = 0; i < 2 * frames; ++i) mismatches += wav.samples[2 * out + i] != expected[2 * ref + i];
  EXPECT_EQ(mismatches, 0u);
  size_t loudAfter = 0;
  for (size_t i = 2 * (out + frames); i < wav.samples.size(); ++i) loudAfter += wav.samples[i] != 0;
  EXPECT_EQ(loudAfter, 0u);
}

TEST_F(OggPlayerTest, PlaysExactlyWhatVorbisfileDecodesThenSilence) {
  const std::string path = makeTone("tone", 1.0);
  ASSERT_FALSE(path.empty());
  const std::vector<int16_t> reference = referenceDecode(path);
  ASSERT_GT(reference.size(), 80000u);
  setOggVolume(1.0f);
  ASSERT_EQ(playOgg(path.c_str(), 0), nullptr);
  ASSERT_TRUE(oggStreamOpen());
  EXPECT_STREQ(playOgg(path.c_str(), 0), "Close OGG player before");
  expectStreamThenSilence(playFor(1800), reference);
}

TEST_F(OggPlayerTest, HalfVolumeHalvesEverySampleTowardZero) {
  const std::string path = makeTone("half", 0.4);
  ASSERT_FALSE(path.empty());
  std::vector<int16_t> expected = referenceDecode(path);
  for (int16_t& sample : expected) sample = static_cast<int16_t>(static_cast<int32_t>(sample * 0.5f));
  setOggVolume(0.5f);
  ASSERT_EQ(playOgg(path.c_str(), 0), nullptr);
  expectStreamThenSilence(playFor(1200), expected);
}

TEST_F(OggPlayerTest, FileShorterThanABlockIsFollowedBySilence) {
  const std::string path = makeTone("short", 0.05);
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(playOgg(path.c_str(), 0), nullptr);
  expectStreamThenSilence(playFor(900), referenceDecode(path));
}

TEST_F(OggPlayerTest, LoopingJoinsTheEndToTheStartWithNoGap) {
  const std::string path = makeTone("loop", 0.3);
  ASSERT_FALSE(path.empty());
  const std::vector<int16_t> reference = referenceDecode(path);
  ASSERT_EQ(playOgg(path.c_str(), 1), nullptr);
  const WavRecording wav = playFor(1400);
  const size_t out = firstNonZeroFrame(wav.samples);
  const size_t ref = firstNonZeroFrame(reference);
  const size_t length = reference.size() / 2;
  ASSERT_GT(wav.samples.size() / 2, out + 2 * length + 4410);
  size_t mismatches = 0;
  for (size_t i = 0; i < 2 * length + 4410; ++i) {
    const size_t from = (ref + i) % length;
    mismatches += wav.samples[2 * (out + i)] != reference[2 * from];
    mismatches += wav.samples[2 * (out + i) + 1] != reference[2 * from + 1];
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(OggPlayerTest, MissingAndRefusedFilesStartNothing) {
  EXPECT_STREQ(playOgg("missing.ogg", 0), "File doesn't exist");
  EXPECT_FALSE(oggStreamOpen());
  std::FILE* file = std::fopen("garbage.ogg", "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("OggS but not really an Ogg Vorbis stream at all", file);
  std::fclose(file);
  EXPECT_EQ(playOgg("garbage.ogg", 0), nullptr);
  EXPECT_FALSE(oggStreamOpen());
}

TEST(OggPlayer, NoSoundDeviceStartsNoThreads) {
  testSetSoundDeviceMissing(true);
  initSoundDevice(testWindow());
  testSetSoundDeviceMissing(false);
  const std::string path = makeTone("nodevice", 0.1);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(playOgg(path.c_str(), 0), nullptr);
  EXPECT_FALSE(oggStreamOpen());
}

}  // namespace
}  // namespace kro
