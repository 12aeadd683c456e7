// The built program run headless, as a machine without a display would, by
// tests that check it from outside: its exit code and what it told on stderr.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/program_path.h"

namespace kro {

struct ProgramRun {
  int exitCode;  // -1 when the program did not end by itself
  std::string errors;
};

// Runs the program in the current folder with the input script and settings;
// its files are named after the running test so that tests running side by
// side never share them. After `seconds` the run is ended with `signal`, and
// the exit code is then 124.
inline ProgramRun runHeadless(const std::string& script, const std::string& environment, int seconds = 60,
                              const std::string& signal = "TERM") {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::ofstream(name + ".input") << script;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY KRO_INPUT=" + name + ".input " + environment +
                              " timeout -s " + signal + " " + std::to_string(seconds) + " " + programPath() +
                              " 2> " + name + ".errors";
  const int status = std::system(command.c_str());
  std::stringstream errors;
  errors << std::ifstream(name + ".errors").rdbuf();
  return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors.str()};
}

}  // namespace kro
