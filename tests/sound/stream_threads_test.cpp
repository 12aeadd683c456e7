// The producer and feeder threads on the virtual clock: what they play does
// not depend on how soon the host runs them.
#include "tests/sound/sound_test_support.h"

#include "sound/stream_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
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

// A block that takes longer to make than a stop waits (a loaded machine, a
// stream that takes seconds a block): while holdBlocks is set, the producer
// stays inside produce, sleeping, from the second block on (the first comes
// from the feeder). It writes into heldDecoder, as a player's produce writes
// into its decoder's state.
struct HeldDecoder {
  int16_t samples[2 * kBlockFrames] = {};
};
HeldDecoder* heldDecoder = nullptr;
std::atomic<int> holdBlocks{0};
std::atomic<int> insideHeldBlock{0};

const uint8_t* produceHeld(int32_t frames) {
  const int made = blocksMade++;
  while (made > 0 && holdBlocks.load() != 0) {
    insideHeldBlock = 1;
    Sleep(1);
  }
  for (int32_t i = 0; i < 2 * frames && i < 2 * kBlockFrames; ++i) heldDecoder->samples[i] = static_cast<int16_t>(made);
  return reinterpret_cast<const uint8_t*>(heldDecoder->samples);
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

// A stop that gives up while the producer is still inside a block leaves it
// the ring, the record and the decoder, and says so in one line; once the
// producer has ended, a later stop releases the ring and the caller may free
// the rest. (The sanitizer builds report a thread working on freed memory.)
TEST_F(StreamThreadsTest, AStopThatGivesUpLeavesARunningThreadWhatItUses) {
  blocksMade = 0;
  holdBlocks = 1;
  insideHeldBlock = 0;
  auto decoder = std::make_unique<HeldDecoder>();
  heldDecoder = decoder.get();
  auto threads = std::make_unique<StreamThreads>();
  threads->produce = produceHeld;
  threads->blockFrames = kBlockFrames;
  threads->stopWaitMs = 50;  // the producer is held well past it
  ASSERT_TRUE(openStreamRing(*threads));
  startStreamThreads(*threads);
  for (int waited = 0; waited < 2000 && insideHeldBlock.load() == 0; ++waited) Sleep(1);
  ASSERT_EQ(insideHeldBlock.load(), 1);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(stopStreamThreads(*threads));
  const std::string notice = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(notice.rfind("orvimanta: ", 0), 0u) << notice;
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
  EXPECT_NE(threads->ring.buffer, nullptr);

  holdBlocks = 0;
  threads->stopWaitMs = kStreamStopWaitMs;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(stopStreamThreads(*threads));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(threads->ring.buffer, nullptr);
  threads.reset();
  decoder.reset();
  Sleep(100);  // clock time in which a thread still running would use what was freed
  heldDecoder = nullptr;
}

}  // namespace
}  // namespace kro
