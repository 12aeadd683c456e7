// The stream ring and streamWrite.
#include "tests/sound/sound_test_support.h"

#include <vector>

namespace kro {

namespace {

// Sends blocks of known bytes through streamWrite and compares the ring's memory, its
// writePosition and the return value with what is due. Where the play cursor matters, a test plays
// the ring on the virtual clock and stops it, so the free space is fixed before the write. In
// these tests streamWrite gives 1 for the write that passes the ring's end and 0 for the others.
std::vector<uint8_t> ringBytes(StreamRing& ring) {
  void* region = nullptr;
  DWORD length = 0;
  if (FAILED(ring.buffer->Lock(0, 0, &region, &length, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return {};
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(region), static_cast<uint8_t*>(region) + length);
  ring.buffer->Unlock(region, length, nullptr, 0);
  return bytes;
}

std::vector<uint8_t> pattern(int32_t n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  // Values run from 1 to 251, never 0, so written bytes differ from silence and a block copied
  // from a wrong offset shows.
  for (int32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(1 + i % 251);
  return bytes;
}

}  // namespace

TEST_F(SoundDeviceTest, WriteAcrossTheRingEndSplitsAndWraps) {
  StreamRing ring;
  ASSERT_EQ(createStreamBuffer(ring, kStreamRingFrames), DS_OK);
  ASSERT_EQ(ringBytes(ring), std::vector<uint8_t>(STREAM_RING_BYTES, 0));
  // Let the play cursor move past the middle so that four blocks are free behind it.
  ASSERT_EQ(ring.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // 400 ms is at most 17640 frames or 70560 bytes at 44100 Hz; the middle is at 56448.
  advance(400);
  ASSERT_EQ(ring.buffer->Stop(), DS_OK);
  ring.writePosition = 112000;
  const std::vector<uint8_t> block = pattern(14112);
  EXPECT_EQ(streamWrite(ring, block.data(), 14112), 1);
  // The ring holds 112896 bytes: 896 fit before its end and the other 14112 - 896 = 13216 go to
  // its start.
  EXPECT_EQ(ring.writePosition, 13216);
  const std::vector<uint8_t> bytes = ringBytes(ring);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 896, bytes.begin() + 112000));
  EXPECT_TRUE(std::equal(block.begin() + 896, block.end(), bytes.begin()));
  EXPECT_EQ(bytes[13216], 0);
  releaseStreamBuffer(ring);
}

TEST_F(SoundDeviceTest, CursorAtTheWritePositionLeavesTheWholeRingFree) {
  StreamRing ring;
  ASSERT_EQ(createStreamBuffer(ring, kStreamRingFrames), DS_OK);
  const std::vector<uint8_t> block = pattern(14112);
  EXPECT_EQ(streamWrite(ring, block.data(), 14112), 0);  // cursor and position both 0
  EXPECT_EQ(ring.writePosition, 14112);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), ringBytes(ring).begin()));
  releaseStreamBuffer(ring);
}

TEST_F(SoundDeviceTest, LostRingIsRestoredOnceAndAFailedWriteStillAdvances) {
  StreamRing ring;
  ASSERT_EQ(createStreamBuffer(ring, kStreamRingFrames), DS_OK);
  const std::vector<uint8_t> block = pattern(64);
  testLoseSoundBuffer(ring.buffer);
  EXPECT_EQ(streamWrite(ring, block.data(), 64), 0);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), ringBytes(ring).begin()));
  // With the device gone the ring cannot be restored: nothing is written but
  // the position moves on; the ring's memory stays until its release.
  killSoundDevice();
  EXPECT_EQ(streamWrite(ring, block.data(), 64), 0);
  // Both writes count, 64 + 64, though only the first reached the ring.
  EXPECT_EQ(ring.writePosition, 128);
  releaseStreamBuffer(ring);
}

TEST_F(SoundDeviceTest, StopRequestEndsTheWaitForRoom) {
  StreamRing ring;
  ASSERT_EQ(createStreamBuffer(ring, kStreamRingFrames), DS_OK);
  std::atomic<int32_t> stop{1};
  // Already set before the write, since the halted cursor gives the wait no other way to end.
  ring.stopRequest = &stop;
  ASSERT_EQ(ring.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Takes the cursor far beyond 1000 bytes, so the position set behind it stays positive.
  advance(100);
  ASSERT_EQ(ring.buffer->Stop(), DS_OK);
  DWORD play = 0;
  ASSERT_EQ(ring.buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  // A stopped ring with 1000 bytes free never makes room.
  ring.writePosition = static_cast<int32_t>(play) - 1000;
  const std::vector<uint8_t> block = pattern(14112);
  EXPECT_EQ(streamWrite(ring, block.data(), 14112), 0);
  // The first free byte is still silent: the block was not written in part.
  EXPECT_EQ(ringBytes(ring)[play - 1000], 0);
  releaseStreamBuffer(ring);
}

TEST(StreamOutput, NoDeviceMakesNoRing) {
  StreamRing ring;
  EXPECT_TRUE(FAILED(createStreamBuffer(ring, kStreamRingFrames)));
  EXPECT_EQ(ring.buffer, nullptr);
}

}  // namespace kro
