// Shared set-up of the sound tests: the device opened on the virtual clock
// with its mix going to a WAV file.
#pragma once

#include "platform/platform.h"
#include "platform/testing.h"
#include "sound/sound.h"
#include "tests/platform/dsound/wav_recording.h"

#include <gtest/gtest.h>

#include <string>

namespace kro {

inline HWND testWindow() { return reinterpret_cast<HWND>(0x5A5A); }

class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    wavPath = std::string(info->test_suite_name()) + "_" + info->name() + ".wav";
    testSetPerformanceCounter(0);
    testSetSoundDeviceMissing(false);
    testSetAudioOutput(("wav:" + wavPath).c_str());
    ASSERT_EQ(initSoundDevice(testWindow()), 1);
  }
  void TearDown() override {
    killSoundDevice();
    testSetAudioOutput("null");
  }
  // Steps the virtual clock a millisecond at a time, letting the mixer follow.
  static void advance(int milliseconds) {
    for (int i = 0; i < milliseconds; ++i) {
      testStepVirtualClock(1);
      ASSERT_TRUE(testWaitForSoundMixer());
    }
  }
  // Closes the device (samples released) and reads what was mixed.
  WavRecording finish() {
    EXPECT_TRUE(testWaitForSoundMixer());
    killSoundDevice();
    return readWavRecording(wavPath);
  }

  std::string wavPath;
};

}  // namespace kro
