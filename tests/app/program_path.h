// Where the built program sits for the tests that run it: the build folder,
// one level above the test programs.
#pragma once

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
