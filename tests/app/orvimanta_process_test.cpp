// The built program, run headless as a machine without a display would.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/program_path.h"

namespace kro {
namespace {

struct ProgramRun {
  int exitCode;
  std::string errors;
};

// Runs the program with the input script and settings, files named after the
// test so that tests running side by side never share them.
ProgramRun runHeadless(const std::string& script, const std::string& environment, int seconds = 60) {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::ofstream(name + ".input") << script;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KRO_INPUT=" + name + ".input " + environment +
                              " timeout " + std::to_string(seconds) + " " + programPath() + " 2> " + name +
                              ".errors";
  const int status = std::system(command.c_str());
  std::stringstream errors;
  errors << std::ifstream(name + ".errors").rdbuf();
  return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors.str()};
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(programPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << programPath();
  }
};

TEST_F(ProgramTest, EscapeEndsAHeadlessRunWithZero) {
  // The program opens the sound device; on a machine without a sound card the
  // audio library would add its own messages, so the mix goes nowhere.
  const ProgramRun run = runHeadless("0 keydown 27\n", "KRO_AUDIO=null");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "orvimanta: no display; running headless\n");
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
