// The built program, run headless as a machine without a display would.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/program_path.h"
#include "tests/program_run.h"

namespace kro {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(programPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << programPath();
  }
};

TEST_F(ProgramTest, EscapeEndsAHeadlessRunWithZero) {
  // The mix goes nowhere, so that a machine with a sound card tells the same.
  const ProgramRun run = runHeadless("0 keydown 27\n", "KRO_AUDIO=null");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors,
            "orvimanta: no display; running headless\n"
            "orvimanta: data/music.ogg cannot be opened (No such file or directory); no music\n");
}

TEST_F(ProgramTest, LateEscapeUnderTheVirtualClock) {
  const ProgramRun run = runHeadless("5000 keydown 27\n", "KRO_CLOCK=virtual:17 KRO_RESOLUTION=640x480");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(ProgramTest, RefusedSettingsAreNoticedAndIgnored) {
  const ProgramRun run = runHeadless("0 keydown 27\n", "KRO_RESOLUTION=1280x1024 KRO_VIDEO=headless");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("KRO_RESOLUTION=1280x1024 refused"), std::string::npos) << run.errors;
}

TEST_F(ProgramTest, MalformedInputScriptIsRefusedWithANotice) {
  // Without its script the program waits for input: the timeout ends it.
  const ProgramRun run = runHeadless("0 keydown 27\nnonsense\n", "", 2);
  EXPECT_NE(run.errors.find("line 2 is malformed"), std::string::npos) << run.errors;
  EXPECT_EQ(run.exitCode, 124);
}

}  // namespace
}  // namespace kro
