/*
 * Gives each DirectSound test its own WAV file, device and list of buffers. SetUp routes the
 * mixer's output before it creates the device; a test then makes, fills and plays buffers and
 * moves time on with advance. finish gives up the device and reads the file back, so no buffer can
 * be made after it, while those already made stay listed until TearDown releases them.
 */
#include "tests/platform/dsound/dsound_fixture.h"


namespace kro {

BufferFormat::BufferFormat(int channels, DWORD flags, DWORD bytes) {
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<WORD>(channels);
  wave.nSamplesPerSec = 44100;
  wave.nBlockAlign = static_cast<WORD>(2 * channels);
  wave.nAvgBytesPerSec = 44100 * wave.nBlockAlign;
  wave.wBitsPerSample = 16;
  description.dwSize = sizeof(DSBUFFERDESC);
  description.dwFlags = flags;
  description.dwBufferBytes = bytes;
  // Points into this same object: a copy's description would still refer to the original's wave.
  description.lpwfxFormat = &wave;
}

void DirectSoundTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  wavPath = std::string(info->test_suite_name()) + "_" + info->name() + ".wav";
  testSetPerformanceCounter(0);
  testSetSoundDeviceMissing(false);
  testSetAudioOutput(("wav:" + wavPath).c_str());
  ASSERT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
}

void DirectSoundTest::TearDown() {
  for (IDirectSoundBuffer* buffer : buffers) buffer->Release();
  buffers.clear();
  if (device != nullptr) device->Release();
  device = nullptr;
  testSetAudioOutput("null");
}

WavRecording DirectSoundTest::finish() {
  // The mixer must have caught up before the device goes, or the recording could lack its last
  // frames.
  EXPECT_TRUE(testWaitForSoundMixer());
  device->Release();
  // Keeps TearDown from releasing the device a second time.
  device = nullptr;
  return readWavRecording(wavPath);
}

IDirectSoundBuffer* DirectSoundTest::makeBuffer(int channels, DWORD flags, DWORD bytes) {
  BufferFormat format(channels, flags, bytes);
  IDirectSoundBuffer* buffer = nullptr;
  EXPECT_EQ(device->CreateSoundBuffer(&format.description, &buffer, nullptr), DS_OK);
  if (buffer != nullptr) buffers.push_back(buffer);
  return buffer;
}

void DirectSoundTest::fill(IDirectSoundBuffer* buffer, int16_t value) {
  void* region = nullptr;
  DWORD bytes = 0;
  ASSERT_EQ(buffer->Lock(0, 0, &region, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  int16_t* samples = static_cast<int16_t*>(region);
  for (DWORD i = 0; i < bytes / 2; ++i) samples[i] = value;
  ASSERT_EQ(buffer->Unlock(region, bytes, nullptr, 0), DS_OK);
}

void DirectSoundTest::advance(int milliseconds) {
  // Single steps let the mixer run after each millisecond, not once after a long jump.
  for (int i = 0; i < milliseconds; ++i) {
    testStepVirtualClock(1);
    ASSERT_TRUE(testWaitForSoundMixer());
  }
}

}  // namespace kro
