// Whole-file reads: a regular file within the limit is read whole; anything
// else is refused with its reason before a byte is read, and a device or a
// pipe never holds the reader up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/file_bytes.h"
#include "foundation/codecs/picture_file_size.h"

namespace kro {
namespace {

class FileBytesTest : public ::testing::Test {
 protected:
  // Tests run side by side in one folder: every name is this run's own.
  std::string named(const char* name) const { return "file_bytes_" + std::to_string(getpid()) + "_" + name; }

  void SetUp() override {
    std::ofstream(named("five")) << "12345";
    std::ofstream(named("empty"));
    ASSERT_EQ(mkdir(named("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(named("pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", named("zero").c_str()), 0);
    ASSERT_EQ(symlink("no_such_target", named("dangling").c_str()), 0);
  }
  void TearDown() override {
    for (const char* name : {"five", "empty", "pipe", "zero", "dangling"}) std::remove(named(name).c_str());
    rmdir(named("folder").c_str());
  }
};

TEST_F(FileBytesTest, OnlyARegularFileWithinTheLimitIsRead) {
  struct Case {
    const char* name;
    size_t limit;
    FileReadFault fault;
    const char* bytes;  // what a read gives
  } const kCases[] = {
      {"five", 5, FileReadFault::kNone, "12345"},
      {"five", 4, FileReadFault::kTooLarge, nullptr},
      {"empty", 0, FileReadFault::kNone, ""},
      {"missing", 100, FileReadFault::kMissing, nullptr},
      {"five/below", 100, FileReadFault::kMissing, nullptr},
      {"dangling", 100, FileReadFault::kMissing, nullptr},
      {"folder", 100, FileReadFault::kNotRegular, nullptr},
      {"pipe", 100, FileReadFault::kNotRegular, nullptr},
      {"zero", kMaxPictureFileBytes, FileReadFault::kNotRegular, nullptr},
  };
  for (const Case& c : kCases) {
    const std::string path = named(c.name);
    EXPECT_EQ(fileReadFault(path.c_str(), c.limit), c.fault) << c.name;
    const FileBytes file = readFileBytes(path.c_str(), c.limit);
    EXPECT_EQ(file.fault, c.fault) << c.name;
    if (c.bytes == nullptr) {
      EXPECT_EQ(file.bytes, nullptr) << c.name;
      EXPECT_EQ(file.size, 0u) << c.name;
    } else {
      ASSERT_NE(file.bytes, nullptr) << c.name;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes), file.size), c.bytes) << c.name;
    }
    std::free(file.bytes);
  }
}

TEST(FileReadFaults, AreToldInAFewWords) {
  struct Case {
    FileReadFault fault;
    const char* text;
  } const kCases[] = {
      {FileReadFault::kNone, ""},
      {FileReadFault::kMissing, "not found"},
      {FileReadFault::kNotRegular, "not a regular file"},
      {FileReadFault::kTooLarge, "larger than 4294967295 bytes"},
      {FileReadFault::kUnreadable, "cannot be read"},
  };
  for (const Case& c : kCases) {
    char text[64];
    describeFileReadFault(c.fault, 4294967295u, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace
}  // namespace kro
