// make_show_data as a user runs it: a command line it does not understand is
// refused with the usage and writes nothing, the finished folder takes the
// umask's mode, and an ending signal leaves no partial folder behind.
#include "tests/spawn_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kro::test {
namespace {

namespace fs = std::filesystem;

// The folder each test runs the tool in, made fresh and named after the test.
std::string toolFolder() {
  const std::string folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::error_code error;
  fs::create_directory(folder, error);
  return folder;
}

// The entries of the tool's folder but its own output files.
std::vector<std::string> writtenEntries() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(toolFolder())) {
    const std::string name = entry.path().filename().string();
    if (name != "tool.out" && name != "tool.err") names.push_back(name);
  }
  return names;
}

std::string fileText(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Starts make_show_data with the arguments in the tool's folder, its outputs
// in tool.out and tool.err there, the ending signals at their default action.
pid_t startTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {KRO_MAKE_SHOW_DATA};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  initSpawnWithDefaultEndings(&attributes);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addchdir_np(&files, toolFolder().c_str());
  posix_spawn_file_actions_addopen(&files, 1, "tool.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "tool.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &files, &attributes, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return child;
}

struct ToolRun {
  int status;  // as waitpid gives it
  std::string output;
  std::string errors;
};

ToolRun finishTool(pid_t child) {
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  return ToolRun{status, fileText(toolFolder() + "/tool.out"), fileText(toolFolder() + "/tool.err")};
}

ToolRun runTool(const std::vector<std::string>& arguments) { return finishTool(startTool(arguments)); }

int exitCode(const ToolRun& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }

// Command lines answered without writing anything: help on stdout, refusals
// with what is wrong and the usage on stderr.
TEST(MakeShowData, HelpAndRefusalsWriteNothing) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;  // a part of stdout, or "" for none at all
    std::vector<std::string> errors;  // parts of stderr, none for an empty stderr
  };
  const std::string usage = "usage: make_show_data";
  const Case cases[] = {
      {{"--help"}, 0, usage, {}},
      {{"-h"}, 0, usage, {}},
      {{"--help", "out"}, 0, usage, {}},
      {{"--bogus", "out"}, 2, "", {"unknown option --bogus", usage}},
      {{"-x"}, 2, "", {"unknown option -x", usage}},
      {{"--only", "mosaics", "--quick", "out"}, 2, "", {"unknown option --quick", usage}},
      {{"--only", "bogus", "out"}, 2, "",
       {"bogus is not a group", "pictures, mosaics, caustics, zoom, music, scenes, objects", usage}},
  };
  for (const Case& c : cases) {
    const std::string line = ::testing::PrintToString(c.arguments);
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(exitCode(run), c.exitCode) << line;
    if (c.output.empty()) {
      EXPECT_EQ(run.output, "") << line;
    } else {
      EXPECT_NE(run.output.find(c.output), std::string::npos) << line << run.output;
    }
    if (c.errors.empty()) {
      EXPECT_EQ(run.errors, "") << line;
    }
    for (const std::string& part : c.errors) EXPECT_NE(run.errors.find(part), std::string::npos) << line << run.errors;
    EXPECT_EQ(run.errors.find("could not write"), std::string::npos) << line << run.errors;
    EXPECT_TRUE(writtenEntries().empty()) << line << ": wrote " << ::testing::PrintToString(writtenEntries());
  }
}

// The finished folder and the ones in it take the mode any new folder takes.
TEST(MakeShowData, TheFolderTakesTheUmasksMode) {
  struct Case {
    mode_t umask;
    mode_t folderMode;
  };
  for (const Case c : {Case{022, 0755}, Case{027, 0750}, Case{002, 0775}}) {
    const std::string folder = "data" + std::to_string(c.umask);
    const mode_t previous = umask(c.umask);
    const ToolRun run = runTool({"--only", "mosaics", "caustics", folder});
    umask(previous);
    ASSERT_EQ(exitCode(run), 0) << run.errors;
    for (const std::string& path : {toolFolder() + "/" + folder, toolFolder() + "/" + folder + "/caustic"}) {
      struct stat status {};
      ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
      EXPECT_EQ(status.st_mode & 07777, c.folderMode) << path;
    }
  }
}

// Whether the tool's folder holds a partial folder with a file in it already.
bool partialFolderHasAFile(const std::string& prefix) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(toolFolder(), error)) {
    if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
    for (const fs::directory_entry& inner : fs::directory_iterator(entry.path(), error))
      if (inner.is_regular_file(error)) return true;
  }
  return false;
}

// A run ended part-way by a signal: once the partial folder holds a file the
// signal comes; the run ends by it and nothing it wrote is left.
TEST(MakeShowData, AnEndingSignalLeavesNoPartialFolder) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t child = startTool({"data"});
    ASSERT_GT(child, 0);
    // The pictures come first and take seconds; a minute covers a loaded machine.
    for (int tries = 0; tries < 6000 && !partialFolderHasAFile("data.part-"); ++tries) usleep(10000);
    EXPECT_TRUE(partialFolderHasAFile("data.part-")) << signal;
    kill(child, signal);
    const ToolRun run = finishTool(child);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << signal << " " << run.status;
    EXPECT_TRUE(writtenEntries().empty()) << signal << ": left " << ::testing::PrintToString(writtenEntries());
  }
}

}  // namespace
}  // namespace kro::test
