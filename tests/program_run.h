// The built program run headless, as a machine without a display would, by
// tests that check it from outside: its exit code and what it told on stderr
// and stdout.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/program_path.h"

namespace kro {

struct ProgramRun {
  int exitCode;  // -1 when the program did not end by itself
  std::string errors;
  std::string output;  // what it printed on stdout
};

// Runs the program in the current folder with the input script and settings;
// its files are named after the running test so that tests running side by
// side never share them. After `seconds` the run is ended with `signal`, and
// the exit code is then 124. The default only guards against a hang: a short
// run can take tens of seconds on a loaded machine.
inline ProgramRun runHeadless(const std::string& script, const std::string& environment, int seconds = 240,
                              const std::string& signal = "TERM") {
  // A parameterized test's name holds a '/'.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  std::ofstream(name + ".input") << script;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KRO_INPUT=" + name + ".input " + environment +
                              " timeout -s " + signal + " " + std::to_string(seconds) + " " + programPath() +
                              " > " + name + ".output 2> " + name + ".errors";
  const int status = std::system(command.c_str());
  std::stringstream errors, output;
  errors << std::ifstream(name + ".errors").rdbuf();
  output << std::ifstream(name + ".output").rdbuf();
  return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors.str(), output.str()};
}

#ifdef KRO_SHOW_TREE
// Links data/ in the current folder to the tree make_show_data wrote, so that
// the program plays the show's scenes.
inline bool linkShowData() {
  std::error_code error;
  std::filesystem::remove_all("data", error);
  std::filesystem::create_directory_symlink(KRO_SHOW_TREE, "data", error);
  return !error;
}

// Makes data/ a folder of links to each entry of the tree but those named in
// `left`, which the caller then writes (or leaves missing) as its case needs.
inline bool linkShowDataWithout(const std::vector<std::string>& left) {
  std::error_code error;
  std::filesystem::remove_all("data", error);
  std::filesystem::create_directory("data", error);
  for (const auto& entry : std::filesystem::directory_iterator(KRO_SHOW_TREE, error)) {
    const std::string name = entry.path().filename().string();
    if (std::find(left.begin(), left.end(), name) == left.end())
      std::filesystem::create_symlink(entry.path(), "data/" + name, error);
    if (error) return false;
  }
  return !error;
}

inline bool linkShowDataBut(const std::string& replaced) { return linkShowDataWithout({replaced}); }
#endif

// A report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer.
inline bool hasSanitizerReport(const std::string& errors) {
  return errors.find("runtime error") != std::string::npos || errors.find("Sanitizer") != std::string::npos;
}

}  // namespace kro
