// The resampler and the WAV reader, good files and refused ones.
#include "tests/sound/sound_test_support.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace kro {

namespace {

// Stores the low bytes of value lowest first, as WAV header fields are laid out; the caller must
// have sized the buffer past at + bytes.
void putLittle(std::vector<uint8_t>& to, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) to[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A WAV file as the reader sees it: header fields at fixed places, then data,
// in a buffer of the file's full size.
std::vector<uint8_t> wavFile(int blockAlign, const std::vector<uint8_t>& data, uint32_t dataSize) {
  // dataSize goes into the header as given and is not checked against data, so a test can declare
  // more or fewer bytes than the file holds.
  std::vector<uint8_t> file(44 + data.size(), 0);
  // The length is passed outright because the text holds zero bytes, where a string copy would
  // stop.
  std::memcpy(file.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  putLittle(file, 16, 16, 4);
  putLittle(file, 20, 1, 2);
  putLittle(file, 22, 1, 2);
  // The header's rate stays at 22050 whatever rate a test hands the decoder.
  putLittle(file, 24, 22050, 4);
  putLittle(file, 32, static_cast<uint32_t>(blockAlign), 2);
  putLittle(file, 34, blockAlign < 2 ? 8 : 16, 2);
  std::memcpy(file.data() + 36, "data", 4);
  putLittle(file, 40, dataSize, 4);
  std::copy(data.begin(), data.end(), file.begin() + 44);
  return file;
}

// Copies the samples in the host's byte order, which is the WAV order on a little-endian host.
std::vector<uint8_t> sixteenBit(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// The ASSERT leaves only this helper, so the calling test runs on after a failed open.
void writeFile(const char* path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Takes ownership of the returned array; its length is in resampledLength, read before another
// call can change it. A refusal comes back as an empty vector.
std::vector<int16_t> resampled(const std::vector<int16_t>& source, int32_t rate) {
  const std::unique_ptr<int16_t[]> out(resampleTo44100(source.data(), static_cast<int32_t>(source.size()), rate));
  if (out == nullptr) return {};
  return std::vector<int16_t>(out.get(), out.get() + resampledLength);
}

}  // namespace

TEST(Resample, SameRateStepsThroughTheSourceAtNMinusOneOverN) {
  // n = 5: positions 0, 0.8, 1.6, 2.4, 3.2 over 0, 1000, 2000, 3000, 4000.
  EXPECT_EQ(resampled({0, 1000, 2000, 3000, 4000}, 44100), (std::vector<int16_t>{0, 800, 1600, 2400, 3200}));
}

// The last three values are -250.25, -500.5 and -750.75 before truncation towards zero.
TEST(Resample, LowerRateStretchesAndTruncates) {
  // 22050 Hz doubles the length: positions i x 1 / 4 over two samples.
  EXPECT_EQ(resampled({0, -1001}, 22050), (std::vector<int16_t>{0, -250, -500, -750}));
  EXPECT_EQ(resampled({7}, 11025), (std::vector<int16_t>{7, 7, 7, 7}));
}

TEST(Resample, RefusesRatesThatGiveNothingOrTooMuch) {
  // At rate 1 these 4000 samples would become 176,400,000.
  const std::vector<int16_t> source(4000, 1);
  for (int32_t rate : {0, -44100, 1}) {
    EXPECT_TRUE(resampled(source, rate).empty()) << rate;
    EXPECT_EQ(resampledLength, 0);
  }
  EXPECT_EQ(resampleTo44100(source.data(), 0, 44100), nullptr);
  // 44100 / 88200 x 1 truncates to no sample at all.
  EXPECT_TRUE(resampled({5}, 88200).empty());
}

TEST(WavDecode, EightBitIsWidenedAroundItsMiddle) {
  const std::vector<uint8_t> file = wavFile(1, {127, 0, 255}, 3);
  const std::unique_ptr<int16_t[]> out(decodeWavSamples(file.data(), file.size(), 44100));
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(resampledLength, 3);
  // Positions 0, 2/3, 4/3 over 0, -16256, 16384.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], static_cast<int16_t>(0.0f + (-16256.0f) * (2.0f / 3.0f)));
  // The exact value is -16256 + 32640 / 3 = -5376. A tiny float error there changes the truncated
  // result by one, so the expectation repeats the float steps instead of naming a number.
  EXPECT_EQ(out[2], static_cast<int16_t>(-16256.0f + (16384.0f + 16256.0f) * (static_cast<float>(2) * 2.0f / 3.0f - 1.0f)));
}

// Eight data bytes give four samples, not two stereo frames: left and right values follow each
// other in one stream.
TEST(WavDecode, StereoBlockAlignIsReadAsMonoSamples) {
  const std::vector<uint8_t> file = wavFile(4, sixteenBit({100, -100, 200, -200}), 8);
  const std::unique_ptr<int16_t[]> out(decodeWavSamples(file.data(), file.size(), 44100));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(resampledLength, 4);
  EXPECT_EQ(out[0], 100);
}

// The size 0xFFFFFFF0 matters because adding the 44 header bytes in 32 bits wraps to 28, which
// would seem to fit the 46-byte file.
TEST(WavDecode, RefusesBadHeadersAndSizes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t rate;
  };
  const std::vector<uint8_t> good = wavFile(2, sixteenBit({1, 2, 3, 4}), 8);
  const Case kCases[] = {
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 43), 44100},
      {"no data", wavFile(2, {}, 0), 44100},
      {"odd 16-bit size", wavFile(2, sixteenBit({1, 2}), 3), 44100},
      {"size beyond the file", wavFile(2, sixteenBit({1, 2}), 6), 44100},
      {"size far beyond the file", wavFile(1, {1, 2}, 0xFFFFFFF0u), 44100},
      {"rate 0", good, 0},
      {"negative rate", good, -8000},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(decodeWavSamples(c.file.data(), c.file.size(), c.rate), nullptr) << c.what;
    EXPECT_EQ(resampledLength, 0) << c.what;
  }
  // The unspoilt file decodes, so the cases built from it are refused for their own defect.
  const std::unique_ptr<int16_t[]> out(decodeWavSamples(good.data(), good.size(), 44100));
  EXPECT_NE(out, nullptr);
}

TEST_F(SoundDeviceTest, LoadWavSampleFillsASlotAndRefusalsLeaveSlotsAlone) {
  writeFile("tone.wav", wavFile(2, sixteenBit(std::vector<int16_t>(2205, 9000)), 4410));
  // Declares 400 data bytes but holds 4.
  writeFile("bad.wav", wavFile(2, sixteenBit({1, 2}), 400));
  SoundSample* sample = loadWavSample("tone.wav", 22050);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->slot, 0);
  EXPECT_EQ(loadWavSample("missing.wav", 22050), nullptr);
  EXPECT_EQ(loadWavSample("bad.wav", 22050), nullptr);
  EXPECT_EQ(loadWavSample("tone.wav", 0), nullptr);
  // Slot 1 would be the next one filled, so it shows that none of the three refusals claimed a
  // slot.
  EXPECT_EQ(sampleSlotUsed[1], 0);
  EXPECT_EQ(sampleSlotRecord[0], sample);

  sample->play(0);
  advance(150);
  const WavRecording wav = finish();
  // 2205 samples at 22,050 Hz play as 4410 frames.
  int64_t loud = 0;
  // Counts one channel of the interleaved frames. Interpolating a constant 9000 gives 9000 again,
  // so the count is the played length.
  for (size_t i = 0; i < wav.samples.size(); i += 2) loud += wav.samples[i] == 9000;
  EXPECT_EQ(loud, 4410);
}

}  // namespace kro
