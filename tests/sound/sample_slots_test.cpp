// The sound device and the sample slots.
#include "tests/sound/sound_test_support.h"

#include <algorithm>
#include <vector>

namespace kro {

namespace {

// Checks how samples claim and give back slots in the global table, how the device opens or fails
// to, and how volume reaches the mix. The slot tests read sampleSlotUsed and sampleSlotRecord
// directly and count on the fixture's device starting with slot 0 free. The mix test plays a
// constant level and counts the frames of each expected level in the recorded WAV.
int64_t framesEqualTo(const std::vector<int16_t>& samples, int16_t value) {
  int64_t count = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) count += samples[i] == value && samples[i + 1] == value;
  return count;
}

SoundSample* constantSample(int16_t value, int frames) {
  // Two bytes a frame: a sample is 16-bit mono, while the recorded mix has a left and a right
  // value.
  SoundSample* sample = createSoundSample(static_cast<DWORD>(2 * frames));
  if (sample == nullptr) return nullptr;
  const std::vector<int16_t> samples(static_cast<size_t>(frames), value);
  sample->fill(samples.data(), static_cast<DWORD>(2 * frames));
  return sample;
}

}  // namespace

TEST(SoundDevice, MissingDeviceFailsAndNoSampleCanBeMade) {
  testSetSoundDeviceMissing(true);
  EXPECT_EQ(initSoundDevice(testWindow()), -1);
  EXPECT_EQ(soundDeviceState, -1);
  EXPECT_EQ(soundDevice, nullptr);
  EXPECT_EQ(createSoundSample(64), nullptr);
  // The flag outlives this test, so it is cleared for whatever opens the device next.
  testSetSoundDeviceMissing(false);
}

TEST(SoundDevice, FailedCooperativeLevelKeepsNoDevice) {
  testSetAudioOutput("null");
  EXPECT_EQ(initSoundDevice(nullptr), -1);
  EXPECT_EQ(soundDevice, nullptr);
}

TEST_F(SoundDeviceTest, ReleasedSlotIsTheNextOneTaken) {
  SoundSample* first = createSoundSample(64);
  SoundSample* second = createSoundSample(64);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->slot, 0);
  EXPECT_EQ(second->slot, 1);
  first->release();
  EXPECT_EQ(sampleSlotUsed[0], 0);
  SoundSample* third = createSoundSample(64);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->slot, 0);
  EXPECT_EQ(sampleSlotRecord[0], third);
}

TEST_F(SoundDeviceTest, SecondInitKeepsTheDeviceAndTheLoadedSamples) {
  SoundSample* sample = createSoundSample(64);
  ASSERT_NE(sample, nullptr);
  IDirectSound8* const device = soundDevice;
  EXPECT_EQ(initSoundDevice(testWindow()), 1);
  EXPECT_EQ(soundDevice, device);
  EXPECT_EQ(sampleSlotUsed[0], 1);
  EXPECT_EQ(createSoundSample(64)->slot, 1);
}

TEST_F(SoundDeviceTest, AllSlotsUsedOrAnImpossibleBufferGiveNull) {
  EXPECT_EQ(createSoundSample(0), nullptr);
  // A refused buffer must not keep its slot, or the loop below would run out one short.
  EXPECT_EQ(sampleSlotUsed[0], 0);
  for (int i = 0; i < kSampleSlotCount; ++i) ASSERT_NE(createSoundSample(4), nullptr) << i;
  EXPECT_EQ(createSoundSample(4), nullptr);
  killSoundDevice();
  EXPECT_EQ(std::count(sampleSlotUsed, sampleSlotUsed + kSampleSlotCount, 1), 0);
}

TEST_F(SoundDeviceTest, PlayStopAndVolumeReachTheMix) {
  SoundSample* sample = constantSample(20000, 44100);
  ASSERT_NE(sample, nullptr);
  sample->play(1);
  advance(30);
  // 0.5 gives -5000 hundredths of a decibel: 20000 x 10^(-2.5) = 63.
  sample->setVolume(0.5f);
  advance(30);
  // 2.0 gives +10000, which the buffer refuses: the volume stays.
  sample->setVolume(2.0f);
  advance(30);
  sample->setVolume(1.0f);
  advance(30);
  sample->stop();
  advance(30);
  const WavRecording wav = finish();
  ASSERT_TRUE(wav.headerMatches);
  // Level 63 lasts two steps, the 0.5 one and the refused 2.0 one. Each 30 ms is 1323 frames at
  // 44100 Hz, so 2646 are due, less 441 (10 ms) of slack: at least 2205.
  EXPECT_GE(framesEqualTo(wav.samples, 63), 2 * 1323 - 441);
  EXPECT_GE(framesEqualTo(wav.samples, 20000), 2 * 1323 - 441);
  EXPECT_EQ(wav.samples.back(), 0);
}

}  // namespace kro
