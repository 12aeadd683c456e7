// Enumeration, device creation and the buffers the device accepts.
#include "tests/platform/dsound/dsound_fixture.h"

namespace kro {

namespace {

// What remember() saw. hadGuid has one entry per call, while guids skips the calls without a GUID,
// so guids[0] is the first real device even though it comes second in the enumeration.
struct Enumerated {
  std::vector<bool> hadGuid;
  std::vector<GUID> guids;
};

BOOL remember(GUID* guid, const char*, const char*, void* context) {
  Enumerated* seen = static_cast<Enumerated*>(context);
  seen->hadGuid.push_back(guid != nullptr);
  if (guid != nullptr) seen->guids.push_back(*guid);
  // TRUE asks for the enumeration to go on; FALSE would end it after the first entry.
  return TRUE;
}

}  // namespace

TEST(DirectSoundEnumerate, PrimaryDriverThenOneDevice) {
  testSetSoundDeviceMissing(false);
  Enumerated seen;
  ASSERT_EQ(DirectSoundEnumerateA(remember, &seen), DS_OK);
  // The first call describes the primary driver and carries a null GUID; the second carries the
  // GUID of the actual device.
  ASSERT_EQ(seen.hadGuid, (std::vector<bool>{false, true}));

  // The enumerated GUID opens the same device as the default.
  testSetAudioOutput("null");
  IDirectSound8* device = nullptr;
  ASSERT_EQ(DirectSoundCreate8(&seen.guids[0], &device, nullptr), DS_OK);
  EXPECT_EQ(device->Release(), 0u);
  GUID other = seen.guids[0];
  // Flipping a single bit gives a GUID that is certain to differ from the enumerated one.
  other.data1 ^= 1;
  EXPECT_EQ(DirectSoundCreate8(&other, &device, nullptr), DSERR_NODRIVER);
  // The variable still held the device released above, so null here shows that the failed call
  // cleared it.
  EXPECT_EQ(device, nullptr);
}

TEST(DirectSoundEnumerate, MissingDeviceEnumeratesNothingAndCannotBeCreated) {
  testSetSoundDeviceMissing(true);
  Enumerated seen;
  // Having no device is not an error for enumeration: it succeeds without calling back, and
  // creation is what fails.
  EXPECT_EQ(DirectSoundEnumerateA(remember, &seen), DS_OK);
  EXPECT_TRUE(seen.hadGuid.empty());
  IDirectSound8* device = nullptr;
  EXPECT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(device, nullptr);
  // The setting outlives this test, so it is put back for the ones that follow.
  testSetSoundDeviceMissing(false);
}

TEST_F(DirectSoundTest, CooperativeLevelNeedsAWindowAndAKnownLevel) {
  // An arbitrary non-null value is enough, as the level is accepted without a real window behind
  // the handle.
  HWND window = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(device->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  EXPECT_EQ(device->SetCooperativeLevel(window, 9), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, CreatesTheEngineFormatsAndRefusesOthers) {
  struct Case {
    int channels;
    DWORD flags;
    DWORD bytes;
    HRESULT expected;
  };
  // Samples are 16-bit, so a mono frame takes 2 bytes and a stereo frame 4. The ring of 112896
  // bytes is 28224 whole stereo frames, while 6 bytes would be one and a half.
  const Case kCases[] = {
      {1, 0xE2, 2 * 44100, DS_OK},           // a sample
      {2, 0x10002, 112896, DS_OK},           // a stream ring
      {1, 0xE2, 0, DSERR_INVALIDPARAM},      // empty
      {1, 0xE2, 2, DSERR_INVALIDPARAM},      // below the smallest buffer
      {1, 0xE2, DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},  // absurdly large
      {2, 0x10002, 6, DSERR_INVALIDPARAM},   // not whole frames
      {1, 0xE2 | DSBCAPS_PRIMARYBUFFER, 64, DSERR_INVALIDPARAM},
  };
  for (const Case& c : kCases) {
    BufferFormat format(c.channels, c.flags, c.bytes);
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&format.description, &buffer, nullptr), c.expected) << c.bytes;
    // The pointer must be set exactly when the call succeeds.
    EXPECT_EQ(buffer != nullptr, c.expected == DS_OK);
    if (buffer != nullptr) buffer->Release();
  }

  BufferFormat eightBit(1, 0xE2, 64);
  eightBit.wave.wBitsPerSample = 8;
  // Block size and byte rate are changed along with the sample size, so the format is consistent
  // in itself and is refused for being 8-bit.
  eightBit.wave.nBlockAlign = 1;
  eightBit.wave.nAvgBytesPerSec = 44100;
  BufferFormat otherRate(2, 0x10002, 64);
  otherRate.wave.nSamplesPerSec = 22050;
  // Same idea for the rate: 22050 frames of 4 bytes per second agree with each other, leaving the
  // unsupported rate as the reason for refusal.
  otherRate.wave.nAvgBytesPerSec = 22050 * 4;
  for (BufferFormat* format : {&eightBit, &otherRate}) {
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&format->description, &buffer, nullptr), DSERR_BADFORMAT);
    EXPECT_EQ(buffer, nullptr);
  }
}

TEST_F(DirectSoundTest, QueryInterfaceForVersion8AddsAReference) {
  IDirectSoundBuffer* buffer = makeBuffer(1, 0xE2, 64);
  void* object = nullptr;
  ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundBuffer8, &object), DS_OK);
  IDirectSoundBuffer8* buffer8 = static_cast<IDirectSoundBuffer8*>(object);
  EXPECT_EQ(static_cast<IDirectSoundBuffer*>(buffer8), buffer);
  // The count of 1 left over is the reference from makeBuffer; the query had added the second.
  EXPECT_EQ(buffer8->Release(), 1u);
  IID other = IID_IDirectSoundBuffer8;
  // Changing one field is enough to make the interface unknown, and the earlier pointer in object
  // must then be overwritten with null.
  other.data2 = 0;
  EXPECT_EQ(buffer->QueryInterface(other, &object), DSERR_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

TEST_F(DirectSoundTest, LockGivesTwoRegionsAcrossTheEnd) {
  IDirectSoundBuffer* ring = makeBuffer(2, 0x10002, 112896);
  uint8_t* base = nullptr;
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0;
  DWORD secondBytes = 0;
  // DSBLOCK_ENTIREBUFFER overrides the size argument, so 0 locks all 112896 bytes in one region
  // and the second comes back empty.
  ASSERT_EQ(ring->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER), DS_OK);
  base = static_cast<uint8_t*>(first);
  EXPECT_EQ(firstBytes, 112896u);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(secondBytes, 0u);
  ASSERT_EQ(ring->Unlock(first, firstBytes, second, secondBytes), DS_OK);

  // From offset 112000 there are 112896 - 112000 = 896 bytes to the end, and the other 14112 - 896
  // = 13216 wrap round to the start of the buffer.
  ASSERT_EQ(ring->Lock(112000, 14112, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
  EXPECT_EQ(first, base + 112000);
  EXPECT_EQ(firstBytes, 896u);
  EXPECT_EQ(second, base);
  EXPECT_EQ(secondBytes, 13216u);
  // A second lock on the same thread before Unlock is refused, not a deadlock.
  void* again = nullptr;
  DWORD againBytes = 0;
  EXPECT_EQ(ring->Lock(0, 4, &again, &againBytes, nullptr, nullptr, 0), DSERR_INVALIDCALL);
  ASSERT_EQ(ring->Unlock(first, firstBytes, second, secondBytes), DS_OK);
  // The lock was already given back, so a second Unlock has nothing to match.
  EXPECT_EQ(ring->Unlock(first, firstBytes, second, secondBytes), DSERR_INVALIDCALL);

  // An offset equal to the buffer size is already out of range, since the last valid byte is
  // 112895.
  EXPECT_EQ(ring->Lock(112896, 4, &first, &firstBytes, &second, &secondBytes, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(ring->Lock(0, 112900, &first, &firstBytes, &second, &secondBytes, 0), DSERR_INVALIDPARAM);
  // This range wraps, so the caller must supply somewhere to put the second region. The earlier
  // lock of 4 bytes at offset 0 could pass null there because it does not reach the end.
  EXPECT_EQ(ring->Lock(112000, 14112, &first, &firstBytes, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, VolumeOutsideItsRangeIsRefusedAndTheRingHasNoVolumeControl) {
  IDirectSoundBuffer* sample = makeBuffer(1, 0xE2, 64);
  // Both ends of the range, -10000 and 0, are accepted; one step beyond either is refused.
  EXPECT_EQ(sample->SetVolume(-10000), DS_OK);
  EXPECT_EQ(sample->SetVolume(0), DS_OK);
  EXPECT_EQ(sample->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(sample->SetVolume(-10001), DSERR_INVALIDPARAM);
  IDirectSoundBuffer* ring = makeBuffer(2, 0x10002, 64);
  // Zero is a valid volume, as the sample showed, so the refusal comes from the flags the ring was
  // created with.
  EXPECT_EQ(ring->SetVolume(0), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, LostBufferRefusesLockAndPlayUntilRestored) {
  IDirectSoundBuffer* sample = makeBuffer(1, 0xE2, 64);
  // The samples are made non-zero first, so the zero read after Restore shows that the old
  // contents are gone.
  fill(sample, 1234);
  testLoseSoundBuffer(sample);
  void* region = nullptr;
  DWORD bytes = 0;
  EXPECT_EQ(sample->Lock(0, 64, &region, &bytes, nullptr, nullptr, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(sample->Play(0, 0, 0), DSERR_BUFFERLOST);
  ASSERT_EQ(sample->Restore(), DS_OK);
  ASSERT_EQ(sample->Lock(0, 64, &region, &bytes, nullptr, nullptr, 0), DS_OK);
  const int16_t* samples = static_cast<const int16_t*>(region);
  EXPECT_EQ(samples[0], 0);  // contents are not kept
  EXPECT_EQ(sample->Unlock(region, bytes, nullptr, 0), DS_OK);
  EXPECT_EQ(sample->Play(0, 0, 0), DS_OK);
}

TEST_F(DirectSoundTest, ReleasingTheDeviceLosesItsBuffersButKeepsTheirMemory) {
  IDirectSoundBuffer* sample = makeBuffer(1, 0xE2, 64);
  IDirectSoundBuffer* ring = makeBuffer(2, 0x10002, 112896);
  // The ring is left playing in a loop, so finish() has to cope with a buffer that is still in
  // use.
  ASSERT_EQ(ring->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  finish();
  void* region = nullptr;
  DWORD bytes = 0;
  for (IDirectSoundBuffer* buffer : {sample, ring}) {
    EXPECT_EQ(buffer->Lock(0, 4, &region, &bytes, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    // Unlike the lost buffer in the test above, these cannot be restored, because the device they
    // belonged to is gone.
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    DWORD play = 1;
    // Position queries still succeed on the orphaned buffers, so code that polls them after
    // shutdown gets an answer instead of an error.
    EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  }
}

}  // namespace kro
