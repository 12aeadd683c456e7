/*
 * Checks the C time functions and DeleteFileA, mainly what they return for bad input: null or
 * false.
 */
#include "platform/crt/crt_time.h"
#include "platform/win32/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace kro {
namespace {

TEST(CrtTime, AsctimeOfTheEpoch) {
  const time_t epoch = 0;
  const tm* when = gmtime(&epoch);
  ASSERT_NE(when, nullptr);
  EXPECT_EQ(when->tm_year, 70);
  EXPECT_STREQ(asctime(when), "Thu Jan  1 00:00:00 1970\n");
  tm bad = *when;
  // Months count from 0 to 11, so 12 is the first invalid one.
  bad.tm_mon = 12;
  EXPECT_EQ(asctime(&bad), nullptr);
  EXPECT_EQ(localtime(nullptr), nullptr);
  EXPECT_GT(time(nullptr), 1600000000);
}

TEST(Files, DeleteFileRemovesFilesOnly) {
  FILE* file = std::fopen("doomed.bin", "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(DeleteFileA("doomed.bin"));
  // The file is already gone, so the same call now fails.
  EXPECT_FALSE(DeleteFileA("doomed.bin"));
  EXPECT_FALSE(DeleteFileA("."));
  EXPECT_FALSE(DeleteFileA(nullptr));
}

}  // namespace
}  // namespace kro
