// The built program, run headless as a machine without a display would, on
// the show's generated data (data/ links to it) unless a test says otherwise.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/program_path.h"
#include "tests/program_run.h"

namespace kro {
namespace {

// Small frames and a coarse clock: the scenes' frames are slow in a sanitizer build.
const std::string kOrvimantaProcessSmall = "KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:250 ";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KRO_SKIP_WITHOUT_PROGRAM();
    ASSERT_TRUE(linkShowData());
  }
};

TEST_F(ProgramTest, EscapeEndsAHeadlessRunWithZero) {
  // The mix goes nowhere, so that a machine with a sound card tells the same.
  const ProgramRun run = runHeadless("0 keydown 27\n", kOrvimantaProcessSmall + "KRO_AUDIO=null");
  EXPECT_EQ(run.exitCode, 0);
  // The whole data is there: the only line says how the program runs.
  EXPECT_EQ(run.errors, "orvimanta: no display; running headless\n");
}

TEST_F(ProgramTest, LateEscapeUnderTheVirtualClock) {
  const ProgramRun run = runHeadless("3000 keydown 27\n", kOrvimantaProcessSmall + "KRO_AUDIO=null KRO_VIDEO=headless");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(hasSanitizerReport(run.errors)) << run.errors;
}

TEST_F(ProgramTest, RefusedSettingsAreNoticedAndIgnored) {
  const ProgramRun run = runHeadless("0 keydown 27\n", "KRO_RESOLUTION=1280x1024 KRO_VIDEO=headless KRO_AUDIO=null");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("KRO_RESOLUTION=1280x1024 refused"), std::string::npos) << run.errors;
}

TEST_F(ProgramTest, MalformedInputScriptIsRefusedWithANotice) {
  // Without its script the program plays on in real time: the timeout ends it.
  // The notice comes at the first look for input, after the start-up, which on
  // a loaded machine alone takes seconds: the run has ample time to reach it.
  const ProgramRun run = runHeadless("0 keydown 27\nnonsense\n", "KRO_RESOLUTION=640x480 KRO_AUDIO=null", 20);
  EXPECT_NE(run.errors.find("line 2 is malformed"), std::string::npos) << run.errors;
  EXPECT_EQ(run.exitCode, 124);
}

// Without data/ every row the show runs tells of each file it misses, skips its
// scene or plays it without the file, and the show goes on to its end: exit
// code 0 with no key pressed. The scenes that play on without their pictures
// last to their end seconds, so a frame stands for two seconds here: every row
// still starts and tells the same notices in the same order as at finer steps.
TEST_F(ProgramTest, WithoutDataEachRowTellsOfItsFilesAndTheShowEnds) {
  ASSERT_EQ(unlink("data"), 0);
  const ProgramRun run =
      runHeadless("", "KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:2000 KRO_AUDIO=null KRO_VIDEO=headless", 500);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_FALSE(hasSanitizerReport(run.errors)) << run.errors;
  std::multiset<std::string> named;
  std::istringstream lines(run.errors);
  for (std::string line; std::getline(lines, line);) {
    const std::string notice = "orvimanta: data/";
    ASSERT_EQ(line.compare(0, notice.size(), notice), 0) << "not a data notice: " << line;
    const size_t end = line.find_first_of(": ", notice.size());
    named.insert(line.substr(notice.size() - 5, end - (notice.size() - 5)));
  }
  EXPECT_EQ(named.count("data/music.ogg"), 1u) << run.errors;
  // The rows that are in the table for good, each telling once.
  EXPECT_EQ(named.count("data/bol.kro"), 1u) << run.errors;
  EXPECT_EQ(named.count("data/physic.kro"), 1u) << run.errors;
}

}  // namespace
}  // namespace kro
