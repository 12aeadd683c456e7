// Opening and whole-file reads: a regular file is opened (and read whole when
// within the limit); anything else is refused with its reason before a byte is
// read, and a device or a pipe never holds the reader up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    ASSERT_EQ(symlink(named("loop_b").c_str(), named("loop_a").c_str()), 0);
    ASSERT_EQ(symlink(named("loop_a").c_str(), named("loop_b").c_str()), 0);
    std::ofstream(named("locked")) << "secret";
    ASSERT_EQ(chmod(named("locked").c_str(), 0), 0);
  }
  void TearDown() override {
    for (const char* name : {"five", "empty", "pipe", "zero", "dangling", "loop_a", "loop_b", "locked"})
      std::remove(named(name).c_str());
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
      {"loop_a", 100, FileReadFault::kLinkLoop, nullptr},
      {"folder", 100, FileReadFault::kFolder, nullptr},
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
    // A map opens and refuses as a read does, and holds the same bytes.
    FileMap map = mapFileBytes(path.c_str(), c.limit);
    EXPECT_EQ(map.fault, c.fault) << c.name;
    if (c.bytes == nullptr) {
      EXPECT_EQ(map.bytes, nullptr) << c.name;
    } else {
      ASSERT_NE(map.bytes, nullptr) << c.name;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.bytes), map.size), c.bytes) << c.name;
    }
    unmapFileBytes(map);
    // Opening has no limit: a file too large to read whole opens all the same.
    FileReadFault openFault = FileReadFault::kUnreadable;
    std::FILE* const stream = openRegularFile(path.c_str(), &openFault);
    if (c.fault == FileReadFault::kNone || c.fault == FileReadFault::kTooLarge) {
      EXPECT_EQ(openFault, FileReadFault::kNone) << c.name;
      ASSERT_NE(stream, nullptr) << c.name;
      char start[8];
      const size_t got = std::fread(start, 1, sizeof start, stream);
      EXPECT_EQ(std::string(start, got), c.bytes != nullptr ? c.bytes : "12345") << c.name;
      std::fclose(stream);
    } else {
      EXPECT_EQ(openFault, c.fault) << c.name;
      EXPECT_EQ(stream, nullptr) << c.name;
    }
  }
}

TEST_F(FileBytesTest, ALinkIsRefusedWhereTheCallerForbidsLinks) {
  FileReadFault fault = FileReadFault::kNone;
  EXPECT_EQ(openRegularFileAt(AT_FDCWD, named("zero").c_str(), O_NOFOLLOW, &fault), -1);
  EXPECT_EQ(fault, FileReadFault::kLinkLoop);
  const int fd = openRegularFileAt(AT_FDCWD, named("five").c_str(), O_NOFOLLOW, &fault);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(fault, FileReadFault::kNone);
  // The descriptor reads like any other: the pipe-safe open leaves no trace.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close(fd);
}

// Root reads a file whatever its permissions say: the check then runs in a
// child process that first becomes the unprivileged "nobody" user. Its exit
// code is the fault, or 255 when it cannot drop root's rights.
TEST_F(FileBytesTest, AFileTheUserMayNotReadIsToldAsSuch) {
  const std::string path = named("locked");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    const FileReadFault read = readFileBytes(path.c_str(), 100).fault;
    FileReadFault opened = FileReadFault::kNone;
    std::FILE* const stream = openRegularFile(path.c_str(), &opened);
    _exit(read == opened && stream == nullptr ? static_cast<int>(read) : 254);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 255) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(FileReadFault::kDenied));
}

// A file cut short under its map: the pages it no longer backs read as zeros
// instead of ending the program, those it still backs as before, and a later
// map sees the file as it now is.
TEST_F(FileBytesTest, AFileCutUnderItsMapReadsZerosPastItsNewEnd) {
  const std::string path = named("cut");
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const std::string bytes(3 * page, 'k');
  std::ofstream(path, std::ios::binary) << bytes;
  FileMap map = mapFileBytes(path.c_str(), bytes.size());
  ASSERT_NE(map.bytes, nullptr);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(page)), 0);
  EXPECT_EQ(map.bytes[page - 1], 'k');
  EXPECT_EQ(map.bytes[page], 0);
  EXPECT_EQ(map.bytes[3 * page - 1], 0);
  unmapFileBytes(map);
  EXPECT_EQ(map.bytes, nullptr);
  FileMap again = mapFileBytes(path.c_str(), bytes.size());
  EXPECT_EQ(again.size, page);
  unmapFileBytes(again);
  std::remove(path.c_str());
}

// The guard covers its maps alone: a mapping of a cut file that no guard
// holds still ends the process, in a child here, as it did before any guard.
TEST_F(FileBytesTest, ACutFileMappedWithoutAGuardStillEndsTheProcess) {
  const std::string path = named("unguarded");
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::ofstream(path, std::ios::binary) << std::string(2 * page, 'k');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileMap guarded = mapFileBytes(path.c_str(), 2 * page);  // the guard is in place
    const int fd = open(path.c_str(), O_RDONLY);
    void* const pages = mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE, fd, 0);
    if (guarded.bytes == nullptr || pages == MAP_FAILED || truncate(path.c_str(), 0) != 0) _exit(2);
    const volatile uint8_t* const bytes = static_cast<const uint8_t*>(pages);
    _exit(bytes[page]);  // zero only when the fault was swallowed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::remove(path.c_str());
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the SIGBUS was swallowed";
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "the child could not set up";
}

TEST(FileReadFaults, AreToldInAFewWords) {
  struct Case {
    FileReadFault fault;
    const char* text;
  } const kCases[] = {
      {FileReadFault::kNone, ""},
      {FileReadFault::kMissing, "not found"},
      {FileReadFault::kDenied, "permission denied"},
      {FileReadFault::kLinkLoop, "too many levels of symbolic links"},
      {FileReadFault::kFolder, "a folder"},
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
