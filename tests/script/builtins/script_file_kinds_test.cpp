// A script reads only regular files: a pipe or a folder under the working
// directory is refused at once, never waited on; a regular file still opens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "script/builtins/language_builtins.h"
#include "tests/pipe_release.h"

namespace kro {
namespace {

TEST(ScriptFileKinds, OnlyARegularFileIsOpenedForReading) {
  const std::string own = "script_kinds_" + std::to_string(getpid()) + "_";
  ASSERT_EQ(mkfifo((own + "pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((own + "folder").c_str(), 0755), 0);
  std::ofstream(own + "regular") << "held";
  for (const char* name : {"pipe", "folder"}) {
    const std::string path = own + name;
    FILE* file = reinterpret_cast<FILE*>(1);
    EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { file = openBelowWorkingDirectory(path.c_str(), false); }))
        << name;
    EXPECT_EQ(file, nullptr) << name;
  }
  FILE* const regular = openBelowWorkingDirectory((own + "regular").c_str(), false);
  ASSERT_NE(regular, nullptr);
  char held[8] = {};
  EXPECT_EQ(std::fread(held, 1, sizeof held, regular), 4u);
  EXPECT_STREQ(held, "held");
  std::fclose(regular);
  for (const char* name : {"pipe", "regular"}) std::remove((own + name).c_str());
  rmdir((own + "folder").c_str());
}

}  // namespace
}  // namespace kro
