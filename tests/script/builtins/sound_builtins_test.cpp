#include "script/builtins/sound_builtins.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "app/shell_state.h"
#include "sound/sound.h"
#include "tests/script/builtins/builtins_fixture.h"
#include "tests/sound/tracker_module_writer.h"

namespace kro {
namespace {

constexpr const char* kDataDir = "sound_builtins_data/";

void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen((std::string(kDataDir) + name).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A mono 16-bit WAV of n samples of value v; dataSize as the header states it.
std::vector<uint8_t> wavFile(int32_t n, int16_t v, uint32_t dataSize) {
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  modwriter::put32(file, 16);
  modwriter::put16(file, 1);
  modwriter::put16(file, 1);
  modwriter::put32(file, 22050);
  modwriter::put32(file, 44100);
  modwriter::put16(file, 2);
  modwriter::put16(file, 16);
  modwriter::putText(file, "data", 4);
  modwriter::put32(file, dataSize);
  for (int32_t i = 0; i < n; ++i) modwriter::put16(file, v);
  return file;
}

// An XM of one channel playing the constant value from row 0, looping.
std::vector<uint8_t> constantXm(int16_t value) {
  modwriter::Song song;
  song.channels = 1;
  song.patterns.emplace_back(64, 1);
  modwriter::Sample sample;
  sample.sixteenBit = true;
  sample.data.assign(16, value);
  sample.loopType = 1;
  sample.loopLength = 16;
  sample.panning = 255;
  song.samples.push_back(sample);
  song.patterns[0].cells[0] = {49, 1, 0, 0, 0};
  return modwriter::writeXm(song);
}

int32_t usedSampleSlots() {
  int32_t used = 0;
  for (int32_t u : sampleSlotUsed) used += u != 0;
  return used;
}

class SoundBuiltinsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    mkdir(kDataDir, 0755);
    std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", kDataDir);
    testSetPerformanceCounter(0);
    testSetAudioOutput("null");
    testSetSoundDeviceMissing(false);
    savedWindow = mainWindow;
    mainWindow = reinterpret_cast<HWND>(0x5A5A);  // the device needs a window to cooperate with
    writeFile("tone.wav", wavFile(2205, 9000, 4410));
    writeFile("bad.wav", wavFile(2, 1, 400));
    writeFile("song.xm", constantXm(20000));
  }
  void TearDown() override {
    run("killSound(); killMusicPlayer();");
    testSetSoundDeviceMissing(false);
    mainWindow = savedWindow;
    setMusicVolumeLimit(1.0f);
    setMusicFadeMode(-1);
    setStayOnModule(0);
    musicVolume = 1.0f;
    std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "data/");
    BuiltinsTest::TearDown();
  }
  static void run(const std::string& body) {
    ASSERT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n" + body + "\n}\n"));
    runLoop();
  }
  static int32_t peakOfTick() {
    const int32_t frames = trackerReplay.samplesPerTick;
    const int16_t* block = renderMusic(frames);
    int32_t peak = 0;
    for (int32_t i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::abs(static_cast<int32_t>(block[i])));
    return peak;
  }
  HWND savedWindow = nullptr;
};

TEST_F(SoundBuiltinsTest, WithoutADeviceInitSoundIsZeroAndSampleBuiltinsDoNothing) {
  testSetSoundDeviceMissing(true);
  run("r = initSound(); loadSound(0, \"tone.wav\", 22050); loadSoundOGG(1, \"tone.wav\", 22050);"
      "playSound(0, 1); freeSound(0);");
  EXPECT_EQ(intGlobal("r"), 0);
  EXPECT_EQ(scriptSoundReady, 0);
  EXPECT_EQ(scriptSamples[0], nullptr);
  EXPECT_EQ(scriptSamples[1], nullptr);
  EXPECT_EQ(usedSampleSlots(), 0);
}

TEST_F(SoundBuiltinsTest, LoadsKeepTheSlotOnFailureAndReplaceItOnceOnSuccess) {
  run("r = initSound(); loadSoundOGG(3, \"tone.wav\", 22050);");
  EXPECT_EQ(intGlobal("r"), 1);
  SoundSample* const first = scriptSamples[3];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(usedSampleSlots(), 1);
  run("loadSound(3, \"missing.wav\", 22050); loadSound(3, \"bad.wav\", 22050); loadSound(3, \"tone.wav\", 0);");
  EXPECT_EQ(scriptSamples[3], first);
  run("loadSound(3, \"tone.wav\", 22050);");  // the old sample goes once the new one is in
  EXPECT_NE(scriptSamples[3], nullptr);
  EXPECT_EQ(usedSampleSlots(), 1);
  run("playSound(3, 1); setVolumeSound(3, 0.5); stopSound(3, 0); freeSound(3); freeSound(3);");
  EXPECT_EQ(scriptSamples[3], nullptr);
  EXPECT_EQ(usedSampleSlots(), 0);
}

// A scene's script names its files below the data folder; the same files one
// folder up are not reached by climbing out of it.
TEST_F(SoundBuiltinsTest, NamesLeavingTheDataFolderLoadNothing) {
  for (const char* name : {"tone.wav", "song.xm"}) {
    ASSERT_EQ(std::rename((std::string(kDataDir) + name).c_str(), name), 0) << name;
  }
  run("r = initSound(); loadSound(3, \"../tone.wav\", 22050); loadSound(4, \"x/../../tone.wav\", 22050);"
      "loadMusic(0, \"../song.xm\"); loadMusic(1, \"/song.xm\");");
  EXPECT_EQ(intGlobal("r"), 1);
  EXPECT_EQ(scriptSamples[3], nullptr);
  EXPECT_EQ(scriptSamples[4], nullptr);
  EXPECT_EQ(scriptMusic[0], -1);
  EXPECT_EQ(scriptMusic[1], -1);
  EXPECT_EQ(usedSampleSlots(), 0);
  for (const char* name : {"tone.wav", "song.xm"}) std::remove(name);
}

TEST_F(SoundBuiltinsTest, KillSoundForgetsTheReleasedSamples) {
  run("initSound(); loadSound(0, \"tone.wav\", 22050); loadSound(63, \"tone.wav\", 22050); killSound();");
  EXPECT_EQ(scriptSoundReady, 0);
  for (SoundSample* s : scriptSamples) EXPECT_EQ(s, nullptr);
  // Touching a released sample here is a use after free under AddressSanitizer.
  run("r = initSound(); playSound(0, 1); setVolumeSound(63, 1.0); stopSound(0, 0); freeSound(63);");
  EXPECT_EQ(intGlobal("r"), 1);
  EXPECT_EQ(usedSampleSlots(), 0);
}

TEST_F(SoundBuiltinsTest, MusicStartsSilentAndSetMusicVolumeCapsIt) {
  testSetSoundDeviceMissing(true);  // the player's threads stay down: the test renders
  run("loadMusic(0, \"song.xm\"); loadMusic(1, \"missing.xm\"); initMusicPlayer(); playMusic(0);");
  EXPECT_EQ(scriptMusic[0], 0);
  EXPECT_EQ(scriptMusic[1], -1);
  prepareMusicRender();
  EXPECT_EQ(peakOfTick(), 0);
  run("setMusicVolume(2.0);");
  const int32_t full = peakOfTick();
  EXPECT_GT(full, 5000);
  run("setMusicVolume(0.5);");
  EXPECT_NEAR(peakOfTick(), full / 2, 2);
  run("setMusicVolume(1.0);");
  EXPECT_EQ(peakOfTick(), full);
}

// A scene script's value, whatever it is, holds the music within the volume's
// range: NaN and values from 1 up leave it full, 0 and below (an infinity, a
// huge value) silence it.
TEST_F(SoundBuiltinsTest, SetMusicVolumeHoldsAnyValueWithinTheRange) {
  testSetSoundDeviceMissing(true);  // the player's threads stay down: the test renders
  run("loadMusic(0, \"song.xm\"); initMusicPlayer(); playMusic(0);");
  prepareMusicRender();
  // One channel of 20000 at the centre: trunc(20000 x 63/64) = 19687 at full
  // volume and 9843 at half, the larger half to the right.
  constexpr int32_t kFull = 9844;
  constexpr int32_t kHalf = 4922;
  struct Case {
    float value;
    int32_t peak;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), kFull},
      {inf, kFull}, {1e30f, kFull}, {3e9f, kFull}, {2.0f, kFull}, {1.0f, kFull}, {0.5f, kHalf},
      {0.0f, 0},    {-inf, 0},      {-1e30f, 0},   {-3e9f, 0},   {-1.0f, 0},
  };
  for (const Case& c : cases) {
    ScriptVariable a[1]{};
    a[0].floatValue = c.value;
    setMusicVolume(a);
    EXPECT_EQ(peakOfTick(), c.peak) << c.value;
  }
}

TEST_F(SoundBuiltinsTest, HostileSlotNumbersTouchNoSlot) {
  run("initSound(); loadSound(0, \"tone.wav\", 22050); loadMusic(0, \"song.xm\");");
  ASSERT_NE(scriptSamples[0], nullptr);
  const std::string longName(127, 'n');
  const char* kValues[] = {"-1", "64", "8", "2048", "-2147483647 - 1", "2147483647"};
  for (const char* v : kValues) {
    const std::string n = v;
    run("loadSound(" + n + ", \"tone.wav\", " + n + "); loadSoundOGG(0, \"\", 22050); loadSound(0, \"tone.wav\", " + n +
        "); freeSound(" + n + "); playSound(" + n + ", " + n + "); stopSound(" + n + ", 1); setVolumeSound(" + n +
        ", 3000000000.0); loadMusic(" + n + ", \"song.xm\"); playMusic(" + n + "); setMusicVolume(-1.0);");
    ScriptVariable a[3]{};
    a[0].intValue = 0;
    a[1].text = const_cast<char*>(longName.c_str());
    a[2].intValue = 22050;
    loadSound(a);
    EXPECT_NE(scriptSamples[0], nullptr) << v;  // kept, or replaced by a load at a valid rate
    EXPECT_EQ(usedSampleSlots(), 1) << v;
    EXPECT_EQ(scriptMusic[0], 0) << v;
    for (int32_t m = 1; m < kScriptMusicSlots; ++m) EXPECT_EQ(scriptMusic[m], -1) << v;
  }
}

}  // namespace
}  // namespace kro
