// A scene is read only from a regular file: a pipe, a folder or a loop of
// links in its place is refused at once, never waited on, and the World is
// left as a refused load leaves it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "formats/scene_read/scene_load.h"
#include "tests/formats/scene_read/scene_load_fixture.h"
#include "tests/pipe_release.h"

namespace kro {
namespace {

class SceneFileKindsTest : public SceneLoadTest {};

TEST_F(SceneFileKindsTest, OnlyARegularFileIsLoaded) {
  const std::string own = "scene_kinds_" + std::to_string(getpid()) + "_";
  ASSERT_EQ(mkfifo((own + "pipe.kro").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((own + "folder.kro").c_str(), 0755), 0);
  ASSERT_EQ(symlink((own + "loop.kro").c_str(), (own + "loop.kro").c_str()), 0);
  for (const char* name : {"pipe.kro", "folder.kro", "loop.kro", "absent.kro"}) {
    const std::string path = own + name;
    uint8_t result = 1;
    EXPECT_TRUE(returnsWithoutWaitingOn(path, [&] { result = loadScene(*w, path.c_str(), 0); })) << name;
    EXPECT_EQ(result, 0) << name;
    EXPECT_TRUE(w->lastLoadFailed()) << name;
  }
  // The same path made a regular file loads.
  SceneFileBuilder good;
  good.secondGroup(GroupForm::B, 0, {builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1))});
  const std::vector<uint8_t> bytes = good.file();
  std::ofstream(own + "absent.kro", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(loadScene(*w, (own + "absent.kro").c_str(), 0), 1);
  EXPECT_EQ(w->objectCount, 1);
  for (const char* name : {"pipe.kro", "loop.kro", "absent.kro"}) std::remove((own + name).c_str());
  rmdir((own + "folder.kro").c_str());
}

}  // namespace
}  // namespace kro
