// The mixer: levels, the play cursor on the platform clock, one-shot and
// looping play, and the WAV output.
#include "tests/platform/dsound/dsound_fixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kro {

namespace {

// The first frame whose left sample is not zero, or -1.
int64_t firstSound(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size(); i += 2)
    if (samples[i] != 0) return static_cast<int64_t>(i / 2);
  return -1;
}

int64_t framesEqualTo(const std::vector<int16_t>& samples, int16_t left, int16_t right) {
  int64_t count = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) count += samples[i] == left && samples[i + 1] == right;
  return count;
}

}  // namespace

TEST_F(DirectSoundTest, MonoPlaysOnBothSidesAndVolumeScalesInDecibels) {
  IDirectSoundBuffer* sample = makeBuffer(1, 0xE2, 2 * 44100);
  fill(sample, 10000);
  ASSERT_EQ(sample->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  advance(50);
  // -6 dB: 10^(-600/2000) = 0.501187; a refused volume leaves it as it was.
  ASSERT_EQ(sample->SetVolume(-600), DS_OK);
  EXPECT_EQ(sample->SetVolume(100), DSERR_INVALIDPARAM);
  advance(50);
  ASSERT_EQ(sample->SetVolume(-10000), DS_OK);
  advance(50);
  const WavRecording wav = finish();
  ASSERT_TRUE(wav.headerMatches);
  const int64_t start = firstSound(wav.samples);
  ASSERT_GE(start, 0);
  EXPECT_GE(framesEqualTo(wav.samples, 10000, 10000), 2000);
  EXPECT_GE(framesEqualTo(wav.samples, 5011, 5011), 2000);
  // Silent at -10000: every frame is 10000, 5011 or 0.
  const int64_t total = static_cast<int64_t>(wav.samples.size() / 2);
  EXPECT_EQ(framesEqualTo(wav.samples, 10000, 10000) + framesEqualTo(wav.samples, 5011, 5011) +
                framesEqualTo(wav.samples, 0, 0),
            total);
  EXPECT_EQ(wav.samples.back(), 0);
}

TEST_F(DirectSoundTest, TwoRingsAndASampleSumWithClamping) {
  IDirectSoundBuffer* ringA = makeBuffer(2, 0x10002, 4 * 1000);
  IDirectSoundBuffer* ringB = makeBuffer(2, 0x10002, 4 * 1000);
  fill(ringA, 30000);
  fill(ringB, -20000);
  ASSERT_EQ(ringA->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(ringB->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  advance(30);
  IDirectSoundBuffer* sample = makeBuffer(1, 0xE2, 2 * 44100);
  fill(sample, 25000);
  ASSERT_EQ(sample->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  advance(30);
  ASSERT_EQ(ringB->Stop(), DS_OK);
  advance(30);
  const WavRecording wav = finish();
  EXPECT_GE(framesEqualTo(wav.samples, 10000, 10000), 800);  // 30000 - 20000
  EXPECT_GE(framesEqualTo(wav.samples, 32767, 32767), 800);  // 35000 clamped, then 55000 clamped
  ringA->Stop();
}

TEST_F(DirectSoundTest, PlayCursorFollowsTheClockAndStopKeepsIt) {
  IDirectSoundBuffer* ring = makeBuffer(2, 0x10002, 112896);
  ASSERT_EQ(ring->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  advance(20);
  DWORD play = 0;
  DWORD write = 0;
  ASSERT_EQ(ring->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(write, (play + 4 * 441) % 112896);
  const DWORD before = play;
  advance(100);
  ASSERT_EQ(ring->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, before + 4 * 4410);
  // 640 ms later the ring went round once.
  advance(640);
  ASSERT_EQ(ring->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, before + 4 * 4410);
  ASSERT_EQ(ring->Stop(), DS_OK);
  advance(100);
  DWORD stopped = 0;
  ASSERT_EQ(ring->GetCurrentPosition(&stopped, nullptr), DS_OK);
  EXPECT_EQ(stopped, play);
}

// A buffer starts with the first chunk that begins after the clock's frame at
// its Play, whether the mixer read the chunk that was due then before the Play
// or reads it after: here the clock passes a chunk's start and Play comes
// before the mixer is woken to read it.
TEST_F(DirectSoundTest, PlayStartsAfterTheClockWhateverTheMixerHasRead) {
  IDirectSoundBuffer* sample = makeBuffer(1, 0xE2, 2 * 44100);
  fill(sample, 9000);
  advance(20);  // chunks 0 to 2 read, up to frame 1,323
  testStepVirtualClock(10);  // chunk 3, from frame 1,323, is due and not read
  ASSERT_EQ(sample->Play(0, 0, 0), DS_OK);
  advance(30);
  const WavRecording wav = finish();
  EXPECT_EQ(firstSound(wav.samples), 4 * 441);
}

// The stand-in's answer to Stop then Play on a one-shot buffer: while it still
// plays it resumes where it stopped; once it ran to its end it stopped with
// its position back at 0, so Play plays the whole sound again.
TEST_F(DirectSoundTest, OneShotBufferAtItsEndPlaysAgainFromTheStart) {
  IDirectSoundBuffer* sample = makeBuffer(1, 0xE2, 2 * 882);  // 20 ms
  fill(sample, 7000);
  ASSERT_EQ(sample->Play(0, 0, 0), DS_OK);
  advance(60);
  DWORD play = 1;
  ASSERT_EQ(sample->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 0u);
  ASSERT_EQ(sample->Stop(), DS_OK);
  ASSERT_EQ(sample->Play(0, 0, 0), DS_OK);
  advance(60);
  const WavRecording wav = finish();
  EXPECT_EQ(framesEqualTo(wav.samples, 7000, 7000), 2 * 882);
}

TEST_F(DirectSoundTest, LockIsSafeWhileTheMixerReads) {
  IDirectSoundBuffer* ring = makeBuffer(2, 0x10002, 4 * 4410);
  fill(ring, 1111);
  ASSERT_EQ(ring->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) {
      void* first = nullptr;
      void* second = nullptr;
      DWORD firstBytes = 0;
      DWORD secondBytes = 0;
      if (ring->Lock(4 * 4000, 4 * 882, &first, &firstBytes, &second, &secondBytes, 0) != DS_OK) continue;
      std::fill_n(static_cast<int16_t*>(first), firstBytes / 2, int16_t{1111});
      std::fill_n(static_cast<int16_t*>(second), secondBytes / 2, int16_t{1111});
      ring->Unlock(first, firstBytes, second, secondBytes);
    }
  });
  advance(200);
  done = true;
  writer.join();
  const WavRecording wav = finish();
  const int64_t start = firstSound(wav.samples);
  ASSERT_GE(start, 0);
  EXPECT_EQ(framesEqualTo(wav.samples, 1111, 1111), static_cast<int64_t>(wav.samples.size() / 2) - start);
}

}  // namespace kro
