// Where the built program lies, for tests that run it as a process: in the
// build folder, one level above the test programs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kro {

inline std::string programPath() {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  std::string path(self, static_cast<size_t>(length));
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/')) + "/orvimanta";
}

}  // namespace kro

// Skips the running test when the tree holds no built program to run (a
// build of the test executables alone). A macro: the skip must return from
// the test's own body or SetUp.
#define KRO_SKIP_WITHOUT_PROGRAM()                                       \
  do {                                                                   \
    if (access(::kro::programPath().c_str(), X_OK) != 0)                 \
      GTEST_SKIP() << "no program at " << ::kro::programPath();          \
  } while (false)
