// The Ogg Vorbis player against vorbisfile's own decode of the same file,
// played into the WAV output while the test steps the virtual clock.
#include "tests/sound/sound_test_support.h"

#include "sound/rate_converter.h"

#include <vorbis/vorbisfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace kro {

namespace {

// A sine of the given frequency at the given rate and channel count, encoded with oggenc.
std::string makeSine(const char* name, int rate, int channels, double seconds, int frequency) {
  const std::string ogg = std::string(name) + ".ogg";
  char command[512];
  std::snprintf(command, sizeof command,
                "sox -q -n -r %d -c %d -b 16 %s.wav synth %.3f sine %d gain -6 && oggenc -Q -o %s %s.wav", rate,
                channels, name, seconds, frequency, ogg.c_str(), name);
  return std::system(command) == 0 ? ogg : std::string();
}

// A 44,100 Hz stereo tone.
std::string makeTone(const char* name, double seconds) { return makeSine(name, 44100, 2, seconds, 440); }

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

// The stream's rate and channel count (0 when vorbisfile refuses it).
struct StreamFormat {
  long rate = 0;
  int channels = 0;
};
StreamFormat streamFormat(const std::string& path) {
  StreamFormat format;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) < 0) return format;
  if (const vorbis_info* info = ov_info(&file, -1)) format = {info->rate, info->channels};
  ov_clear(&file);
  return format;
}

struct MemoryFrames {
  const std::vector<int16_t>* stereo = nullptr;
  size_t at = 0;  // frames handed over
};
// Pieces of 1,000 frames: not the sizes the player's reads come in.
int32_t pullMemory(void* context, const int16_t** frames) {
  MemoryFrames& memory = *static_cast<MemoryFrames*>(context);
  const size_t left = memory.stereo->size() / 2 - memory.at;
  const int32_t count = static_cast<int32_t>(left < 1000 ? left : 1000);
  *frames = memory.stereo->data() + 2 * memory.at;
  memory.at += static_cast<size_t>(count);
  return count;
}

// What the player should play of a file: vorbisfile's whole decode made
// stereo (a mono sample on both sides) and, at another rate than 44,100 Hz,
// passed through the converter in one go.
std::vector<int16_t> referenceAt44100(const std::string& path) {
  const StreamFormat format = streamFormat(path);
  const std::vector<int16_t> decoded = referenceDecode(path);
  std::vector<int16_t> stereo;
  for (size_t i = 0; i < decoded.size(); i += static_cast<size_t>(format.channels)) {
    stereo.push_back(decoded[i]);
    stereo.push_back(decoded[i + static_cast<size_t>(format.channels) - 1]);
  }
  if (format.rate == 44100) return stereo;
  MemoryFrames memory{&stereo, 0};
  const std::unique_ptr<RateConverter> converter = std::make_unique<RateConverter>();
  std::vector<int16_t> converted;
  if (!openRateConverter(*converter, static_cast<int32_t>(format.rate), pullMemory, &memory)) return converted;
  int16_t piece[2 * 2048];
  int32_t got = 0;
  while ((got = convertFrames(*converter, piece, 2048)) > 0) converted.insert(converted.end(), piece, piece + 2 * got);
  closeRateConverter(*converter);
  return converted;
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

size_t firstFrameAbove(const std::vector<int16_t>& samples, int level) {
  for (size_t i = 0; i + 1 < samples.size(); i += 2)
    if (std::abs(samples[i]) > level || std::abs(samples[i + 1]) > level) return i / 2;
  return samples.size() / 2;
}

// Upward zero crossings of the left channel per second over the frames [from, to).
double leftFrequency(const std::vector<int16_t>& samples, size_t from, size_t to) {
  size_t crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0;
  return static_cast<double>(crossings) * 44100.0 / static_cast<double>(to - from);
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

// Streams at other rates and channel counts play at their own speed and pitch:
// the output is the reference conversion of the whole file (within the
// rounding of a filter fed in other pieces), as long, then silence.
TEST_F(OggPlayerTest, OtherRatesAndChannelCountsKeepTheirLengthAndPitch) {
  struct Case {
    const char* name;
    int rate;
    int channels;
    int frequency;
  };
  const Case kCases[] = {{"stereo48k", 48000, 2, 1000}, {"mono22k", 22050, 1, 440}, {"mono44k", 44100, 1, 440}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = makeSine(c.name, c.rate, c.channels, 1.0, c.frequency);
    ASSERT_FALSE(path.empty());
    const std::vector<int16_t> expected = referenceAt44100(path);
    const size_t sourceFrames = referenceDecode(path).size() / static_cast<size_t>(c.channels);
    const double length = static_cast<double>(sourceFrames) * 44100.0 / c.rate;
    EXPECT_NEAR(static_cast<double>(expected.size() / 2), length, 1.0);
    ASSERT_EQ(playOgg(path.c_str(), 0), nullptr);
    const WavRecording wav = playFor(1800);
    SetUp();  // a fresh device for the next case

    ASSERT_TRUE(wav.headerMatches);
    const size_t out = firstFrameAbove(wav.samples, 256);
    const size_t ref = firstFrameAbove(expected, 256);
    ASSERT_GE(out, ref);
    const size_t shift = out - ref;
    const size_t frames = expected.size() / 2;
    ASSERT_GE(wav.samples.size() / 2, shift + frames);
    const int tolerance = c.rate == 44100 ? 0 : 2;
    size_t mismatches = 0;
    for (size_t i = 0; i < 2 * frames; ++i) mismatches += std::abs(wav.samples[2 * shift + i] - expected[i]) > tolerance;
    EXPECT_EQ(mismatches, 0u);
    size_t loudAround = 0;
    for (size_t i = 0; i < 2 * shift; ++i) loudAround += std::abs(wav.samples[i]) > tolerance;
    for (size_t i = 2 * (shift + frames); i < wav.samples.size(); ++i) loudAround += std::abs(wav.samples[i]) > tolerance;
    EXPECT_EQ(loudAround, 0u);
    // The pitch measured in the output, away from the ends.
    EXPECT_NEAR(leftFrequency(wav.samples, out + 4410, out + frames - 4410), c.frequency, c.frequency * 0.005);
  }
}

int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Writes bytes [0, size) of `from` to `to`.
bool copyHead(const std::string& from, const std::string& to, size_t size) {
  std::ifstream in(from, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < size) return false;
  std::ofstream out(to, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Where the n-th Ogg page of a file ends (0 when it has fewer pages).
size_t pageEnd(const std::string& path, int n) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 0;
  for (int page = 0; page < n; ++page) {
    if (at + 27 > bytes.size()) return 0;
    const size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) return 0;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    at += 27 + segments + body;
  }
  return at <= bytes.size() ? at : 0;
}

// Streams that open but decode no sample, played with the loop flag: the
// player gives up with a notice instead of reopening the file for ever, the
// output stays silent and stopping ends at once with the stream freed after
// the decoder is done with it. (The sanitizer build reports a stream freed
// under the decoder.)
TEST_F(OggPlayerTest, LoopingAStreamWithNoSoundStopsWithANotice) {
  const std::string tone = makeTone("nosound_tone", 1.0);
  ASSERT_FALSE(tone.empty());
  const size_t headersEnd = pageEnd(tone, 2);
  const size_t firstAudioEnd = pageEnd(tone, 3);
  ASSERT_GT(firstAudioEnd, headersEnd);
  // An empty WAV (a 44-byte header, no data) through oggenc.
  const unsigned char emptyWav[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                                      4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  std::ofstream("nosound_empty.wav", std::ios::binary).write(reinterpret_cast<const char*>(emptyWav), sizeof emptyWav);
  ASSERT_EQ(std::system("oggenc -Q -o nosound_empty.ogg nosound_empty.wav"), 0);
  ASSERT_TRUE(copyHead(tone, "nosound_headers.ogg", headersEnd));
  ASSERT_TRUE(copyHead(tone, "nosound_cut.ogg", (headersEnd + firstAudioEnd) / 2));

  for (const char* path : {"nosound_empty.ogg", "nosound_headers.ogg", "nosound_cut.ogg"}) {
    SCOPED_TRACE(path);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(playOgg(path, 1), nullptr);
    for (int t = 0; t < 400; ++t) {
      testStepVirtualClock(1);
      ASSERT_TRUE(testWaitForThreadsAsleep());
      ASSERT_TRUE(testWaitForSoundMixer());
    }
    // Only a hang could take this long; a stop takes milliseconds.
    const auto stopStart = std::chrono::steady_clock::now();
    stopOggPlayer();
    EXPECT_LT(millisecondsSince(stopStart), 4000);
    const std::string notices = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(notices.find(std::string(path) + " "), std::string::npos) << notices;
    EXPECT_FALSE(oggStreamOpen());
    const WavRecording wav = finish();
    size_t loud = 0;
    for (int16_t sample : wav.samples) loud += sample != 0;
    EXPECT_EQ(loud, 0u);
    SetUp();
  }
}

// Data after the last page is not searched through: a second of music
// followed by 64 MB of zeros opens at once and plays as the second alone.
TEST_F(OggPlayerTest, DataAfterTheLastPageIsNotSearched) {
  const std::string tone = makeTone("trailing", 1.0);
  ASSERT_FALSE(tone.empty());
  const std::vector<int16_t> reference = referenceDecode(tone);
  const std::string padded = "trailing_zeros.ogg";
  std::ifstream in(tone, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  {
    std::ofstream out(padded, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::vector<char> zeros(1 << 20, 0);
    for (int mb = 0; mb < 64; ++mb) out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    ASSERT_TRUE(static_cast<bool>(out));
  }
  ::testing::internal::CaptureStderr();
  // Only a hang could take this long; opening takes milliseconds.
  const auto openStart = std::chrono::steady_clock::now();
  ASSERT_EQ(playOgg(padded.c_str(), 0), nullptr);
  EXPECT_LT(millisecondsSince(openStart), 1000);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(oggStreamOpen());
  expectStreamThenSilence(playFor(1800), reference);
  std::remove(padded.c_str());
}

// A stop reaches the decoder inside a read: a stream shorter than a block
// followed by 2 GB of zeros (sparse; with no page near its end the file is read
// as one that cannot seek, and vorbisfile looks through all of it for a next
// page in one read), stopped after a second, stops at once and says nothing.
TEST_F(OggPlayerTest, StopEndsAReadThroughJunkAfterTheStream) {
  const std::string tone = makeTone("junk_tone", 0.05);
  ASSERT_FALSE(tone.empty());
  std::ifstream in(tone, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string junk = "junk_after.ogg";
  ASSERT_TRUE(copyHead(tone, junk, bytes.size()));
  ASSERT_EQ(::truncate(junk.c_str(), static_cast<off_t>(bytes.size()) + (off_t{2} << 30)), 0);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(playOgg(junk.c_str(), 0), nullptr);
  ASSERT_TRUE(oggStreamOpen());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto stopStart = std::chrono::steady_clock::now();
  stopOggPlayer();
  EXPECT_LT(millisecondsSince(stopStart), 200);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(oggStreamOpen());
  std::remove(junk.c_str());
}

TEST_F(OggPlayerTest, MoreThanTwoChannelsAreRefusedWithANotice) {
  const std::string path = makeSine("three_channels", 44100, 3, 0.2, 440);
  ASSERT_FALSE(path.empty());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(playOgg(path.c_str(), 0), nullptr);
  const std::string notices = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(oggStreamOpen());
  EXPECT_NE(notices.find(path + " has 3 channels"), std::string::npos) << notices;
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
