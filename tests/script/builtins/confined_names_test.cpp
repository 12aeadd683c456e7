// Names a script gives: which stay below the folder they are taken in, and
// the data-folder paths made from them.
#include "script/builtins/confined_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/builtins/scene_state.h"

namespace kro {
namespace {

TEST(ConfinedNames, RelativeNamesThatNeverClimbAreConfined) {
  struct Case {
    const char* name;
    bool confined;
  } const kCases[] = {
      {"music.xm", true},      {"sub/dir/x.png", true},   {"./x", true},          {"a..b/..c", true},
      {"", false},             {"/etc/passwd", false},    {"\\x", false},         {"..", false},
      {"../x", false},         {"a/../x", false},         {"a/..", false},        {"a\\..\\x", false},
      {"a//../x", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(isConfinedName(c.name), c.confined) << c.name;
  EXPECT_FALSE(isConfinedName(nullptr));
}

TEST(ConfinedNames, DataFolderPathsKeepToTheFolder) {
  std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", "data/");
  struct Case {
    const char* name;
    const char* path;  // null: refused
  } const kCases[] = {
      {"video.vid", "data/video.vid"}, {"sub/x.wav", "data/sub/x.wav"}, {"../x", nullptr},
      {"x/../../y", nullptr},          {"/x", nullptr},                  {"", nullptr},
  };
  for (const Case& c : kCases) {
    char path[32] = "unchanged";
    EXPECT_EQ(dataFolderPath(c.name, path, sizeof path), c.path != nullptr) << c.name;
    EXPECT_STREQ(path, c.path != nullptr ? c.path : "") << c.name;
  }
  // A name cut to fit could end in a new ".." component: it is refused whole.
  char small[9];
  EXPECT_FALSE(dataFolderPath("a/..b", small, 8));
  EXPECT_FALSE(dataFolderPath("abcdefgh", small, sizeof small));
  EXPECT_TRUE(dataFolderPath("abc", small, sizeof small));

  for (const Case& c : kCases) {
    const std::string path = std::string("data/") + c.name;
    EXPECT_EQ(isDataFolderPath(path.c_str()), c.path != nullptr) << path;
  }
  EXPECT_FALSE(isDataFolderPath("video.vid"));
  EXPECT_FALSE(isDataFolderPath("dat"));
  EXPECT_FALSE(isDataFolderPath(nullptr));
}

}  // namespace
}  // namespace kro
