// The diagnostic log: lines appended with a line feed, a pending truncation
// starting the file anew, a line lost when the file cannot open.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "render/diagnostic_log.h"

namespace kro {
namespace {

std::string readLog() {
  std::ifstream in("lib3d_log.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DiagnosticLog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove("lib3d_log.txt");
    logTruncate = 0;
  }
  void TearDown() override {
    std::remove("lib3d_log.txt");
    logTruncate = 0;
  }
};

TEST_F(DiagnosticLog, AppendsEachLineToAnExistingFile) {
  {
    std::ofstream out("lib3d_log.txt", std::ios::binary);
    out << "earlier\n";
  }
  writeLog("vertex buffer container release");
  writeLog("");
  EXPECT_EQ(readLog(), "earlier\nvertex buffer container release\n\n");
}

TEST_F(DiagnosticLog, TruncateStartsTheFileAnewOnce) {
  writeLog("old line");
  logTruncate = 1;
  writeLog("first");
  EXPECT_EQ(logTruncate, 0);
  writeLog("second");
  EXPECT_EQ(readLog(), "first\nsecond\n");
}

TEST_F(DiagnosticLog, ALineWhoseFileCannotOpenIsDroppedAndTruncationWaits) {
  // A directory of that name makes the open fail.
  ASSERT_TRUE(std::filesystem::create_directory("lib3d_log.txt"));
  logTruncate = 1;
  writeLog("lost");
  EXPECT_EQ(logTruncate, 1);
  ASSERT_TRUE(std::filesystem::remove("lib3d_log.txt"));
  {
    std::ofstream out("lib3d_log.txt", std::ios::binary);
    out << "stale\n";
  }
  writeLog("kept");
  EXPECT_EQ(readLog(), "kept\n");
}

}  // namespace
}  // namespace kro
