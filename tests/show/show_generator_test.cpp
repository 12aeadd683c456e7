// The generator: identical bytes on a second run, no half tree on failure,
// an existing folder left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/show/show_tree.h"
#include "tools/show_data/show_data.h"

namespace kro::test {
namespace {

namespace fs = std::filesystem;

// Groups quick enough to write again here; each file is compared with the tree's.
TEST(ShowGenerator, ASecondRunWritesIdenticalBytes) {
  ASSERT_TRUE(writeShowData("again", {"mosaics", "caustics", "zoom"}));
  int32_t compared = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator("again")) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), "again").string();
    const std::vector<uint8_t> ours = fileBytes(entry.path().string());
    ASSERT_FALSE(ours.empty()) << relative;
    EXPECT_EQ(ours, fileBytes(showPath(relative))) << relative;
    ++compared;
  }
  EXPECT_EQ(compared, 3 + 32 + 64);
}

TEST(ShowGenerator, RefusesAnExistingFolderAndUnknownGroupsLeaveNothing) {
  fs::create_directory("taken");
  EXPECT_FALSE(writeShowData("taken", {"mosaics"}));
  EXPECT_TRUE(fs::is_empty("taken"));
  EXPECT_FALSE(writeShowData("fresh", {"mosaics", "no-such-group"}));
  EXPECT_FALSE(fs::exists("fresh"));
  int32_t left = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path())) left += entry.path() != fs::absolute("taken");
  EXPECT_EQ(left, 0) << "no temporary folder left behind";
}

}  // namespace
}  // namespace kro::test
