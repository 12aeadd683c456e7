// The sound readers take only regular files: a pipe, a folder or a loop of
// links where a sample, a module or the music belongs is refused at once,
// never waited on, and the music tells why it did not open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sound/ogg_player.h"
#include "sound/tracker_module.h"
#include "sound/wav_reader.h"
#include "tests/pipe_release.h"
#include "tests/sound/sound_test_support.h"

namespace kro {
namespace {

class SoundFileKindsTest : public SoundDeviceTest {
 protected:
  std::string own = "sound_kinds_" + std::to_string(getpid()) + "_";
  void SetUp() override {
    SoundDeviceTest::SetUp();
    ASSERT_EQ(mkfifo((own + "pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((own + "folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink((own + "loop").c_str(), (own + "loop").c_str()), 0);
  }
  void TearDown() override {
    std::remove((own + "pipe").c_str());
    std::remove((own + "loop").c_str());
    rmdir((own + "folder").c_str());
    SoundDeviceTest::TearDown();
  }
};

TEST_F(SoundFileKindsTest, OnlyRegularFilesAreRead) {
  struct Case {
    const char* name;
    const char* musicReason;  // in "cannot be opened (...); no music"
  } const kCases[] = {
      {"pipe", "not a regular file"},
      {"folder", "a folder"},
      {"loop", "Too many levels of symbolic links"},
      {"absent", "No such file or directory"},
  };
  for (const Case& c : kCases) {
    const std::string path = own + c.name;
    SoundSample* sample = nullptr;
    EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { sample = loadWavSample(path.c_str(), 22050); })) << c.name;
    EXPECT_EQ(sample, nullptr) << c.name;
    int32_t module = 0;
    EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { module = loadTrackerModule(path.c_str()); })) << c.name;
    EXPECT_EQ(module, -1) << c.name;
    int xm = 1;
    EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { xm = isXmFile(path.c_str()); })) << c.name;
    EXPECT_EQ(xm, 0) << c.name;
    const char* refusal = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { refusal = playOgg(path.c_str(), 0); })) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvimanta: " + path + " cannot be opened (" + c.musicReason + "); no music\n");
    EXPECT_STREQ(refusal, "File doesn't exist") << c.name;
    EXPECT_FALSE(oggStreamOpen()) << c.name;
  }
}

}  // namespace
}  // namespace kro
