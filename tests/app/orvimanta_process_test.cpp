// The built program, run headless as a machine without a display would, on
// the show's generated data (data/ links to it) unless a test says otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>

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

// The lines of what the program told that are its own notices.
std::string ownNotices(const std::string& errors) {
  std::istringstream lines(errors);
  std::string own;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("orvimanta: ", 0) == 0) own += line + "\n";
  return own;
}

// A display that does not answer, or none with SDL asked for: SDL would fall
// back by itself to a driver that shows nothing, and the run would wait on an
// unseen dialog or play into an unseen window. It goes headless instead, with
// one notice, and answers the dialog itself. With a display named, that notice
// is all it says: no window system the environment does not name is probed
// (Wayland's would complain of the missing XDG_RUNTIME_DIR).
TEST_F(ProgramTest, ADisplayThatCannotBeOpenedRunsHeadlessWithANotice) {
  // No X server listens on display 97 here (checked below).
  const char* const kSilentDisplay = "/tmp/.X11-unix/X97";
  const std::string notice = "orvimanta: the display cannot be opened; running headless\n";
  // In a sanitizer build: a leak inside the D-Bus library SDL starts, not ours.
  const std::string libraryLeaks =
      "LSAN_OPTIONS=suppressions=" KRO_SOURCE_DIR "/tests/app/sdl_display_leaks.supp:print_suppressions=0 ";
  const struct {
    const char* settings;
    bool noticeOnly;  // nothing on stderr but the notice
  } kCases[] = {
      {"DISPLAY=:97 XDG_RUNTIME_DIR= KRO_CLOCK=virtual:250 KRO_AUDIO=null", true},
      {"KRO_VIDEO=sdl KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:250 KRO_AUDIO=null", false},
  };
  for (const auto& c : kCases) {
    if (std::string(c.settings).rfind("DISPLAY=", 0) == 0 && access(kSilentDisplay, F_OK) == 0) continue;
    // A hang shows as the timeout's exit code, 124.
    const ProgramRun run = runHeadless("0 keydown 27\n", libraryLeaks + c.settings, 120);
    EXPECT_EQ(run.exitCode, 0) << c.settings;
    EXPECT_EQ(c.noticeOnly ? run.errors : ownNotices(run.errors), notice) << c.settings;
    EXPECT_EQ(run.output.rfind("headless: playing the show", 0), 0u) << c.settings << "\n" << run.output;
  }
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

// With an empty data/ every row the show runs tells of each file it misses,
// skips its scene or plays it without the file, and the show goes on to its
// end: exit code 0 with no key pressed. The scenes that play on without their
// pictures last to their end seconds, so a frame stands for two seconds here:
// every row still starts and tells the same notices in the same order as at
// finer steps.
TEST_F(ProgramTest, WithoutDataEachRowTellsOfItsFilesAndTheShowEnds) {
  ASSERT_EQ(unlink("data"), 0);
  ASSERT_EQ(mkdir("data", 0755), 0);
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

// A pipe where a scene or the music belongs is refused at once with the reason,
// never waited on: the show plays on without them and Escape ends it.
TEST_F(ProgramTest, PipesInTheDataAreToldAndNeverWaitedOn) {
  ASSERT_TRUE(linkShowDataWithout({"tiges.kro", "music.ogg"}));
  ASSERT_EQ(mkfifo("data/tiges.kro", 0644), 0);
  ASSERT_EQ(mkfifo("data/music.ogg", 0644), 0);
  const ProgramRun run = runHeadless("5000 keydown 27\n", kOrvimantaProcessSmall + "KRO_AUDIO=null KRO_VIDEO=headless", 120);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("orvimanta: data/music.ogg cannot be opened (not a regular file); no music\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("orvimanta: data/tiges.kro: not a regular file\n"), std::string::npos) << run.errors;
}

// Run where there is no data/ folder, the program stops before any window or
// dialog with one line that names the working directory and what to do.
TEST_F(ProgramTest, WithoutADataFolderOneLineSaysWhereAndWhatToDo) {
  char folder[PATH_MAX];
  ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
  struct Case {
    const char* what;
    bool (*make)();
    const char* reason;
  } const kCases[] = {
      {"missing", [] { return true; }, "not found"},
      {"a file", [] { return static_cast<bool>(std::ofstream("data") << "not a folder"); }, "not a folder"},
      {"a loop of links", [] { return symlink("data", "data") == 0; }, "too many levels of symbolic links"},
  };
  for (const Case& c : kCases) {
    ASSERT_TRUE(unlink("data") == 0 || errno == ENOENT) << c.what;
    ASSERT_TRUE(c.make()) << c.what;
    // No input script and the real clock: a run that started the show would last minutes.
    const ProgramRun run = runHeadless("", "KRO_AUDIO=null", 90);
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_EQ(run.errors, std::string("orvimanta: no data/ folder in ") + folder + " (data: " + c.reason +
                              "); run orvimanta from the folder that holds data/, or make it with make_show_data data\n")
        << c.what;
    EXPECT_EQ(run.output, "") << c.what;
  }
}

}  // namespace
}  // namespace kro
