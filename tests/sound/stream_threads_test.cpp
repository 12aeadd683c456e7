// The producer and feeder threads on the virtual clock: what they play does
// not depend on how soon the host runs them.
#include "tests/sound/sound_test_support.h"

#include "sound/stream_threads.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kro {

namespace {

constexpr int32_t kBlockFrames = 3528;

std::atomic<int> firstBlockDelayMs{0};
std::atomic<int> blocksMade{0};
int16_t blockSamples[2 * kBlockFrames] = {};

// Each block at a level of its own, so that a block heard early or late shows.
// The first is made late when a delay is set, as on a busy machine.
const uint8_t* produceLevels(int32_t frames) {
  const int made = blocksMade++;
  if (made == 0) std::this_thread::sleep_for(std::chrono::milliseconds(firstBlockDelayMs.load()));
  for (int32_t i = 0; i < 2 * frames && i < 2 * kBlockFrames; ++i) blockSamples[i] = static_cast<int16_t>(1000 + made);
  return reinterpret_cast<const uint8_t*>(blockSamples);
}

class StreamThreadsTest : public SoundDeviceTest {
 protected:
  // One second of show frames of 100 ms, the stream started at their start.
  WavRecording playSecond(int firstBlockDelay) {
    firstBlockDelayMs = firstBlockDelay;
    blocksMade = 0;
    StreamThreads threads;
    threads.produce = produceLevels;
    threads.blockFrames = kBlockFrames;
    EXPECT_TRUE(openStreamRing(threads));
    startStreamThreads(threads);
    for (int frame = 0; frame < 10; ++frame) Sleep(100);
    stopStreamThreads(threads);
    return finish();
  }
};

TEST_F(StreamThreadsTest, AFirstBlockMadeLateSoundsAsAQuickOne) {
  const WavRecording quick = playSecond(0);
  SetUp();
  const WavRecording late = playSecond(300);
  ASSERT_TRUE(quick.headerMatches);
  ASSERT_TRUE(late.headerMatches);
  // The ring starts with the chunk after the clock's start, and its first
  // block is heard once the silent ring has gone round: 10 + 640 ms in.
  size_t firstSound = 0;
  while (firstSound < quick.samples.size() && quick.samples[firstSound] == 0) ++firstSound;
  EXPECT_EQ(firstSound / 2, 441u + 28224u);
  EXPECT_EQ(late.samples.size(), quick.samples.size());
  EXPECT_TRUE(late.samples == quick.samples);
}

}  // namespace
}  // namespace kro
