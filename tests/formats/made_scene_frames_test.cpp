// Every named scene of the maker, written by the program's route, loads as
// the scene player loads it (atlas size 4) into a Renderer made like the
// show's on the software device, and draws a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "tests/formats/made_scene_frames.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "world/world.h"

namespace kro {
namespace {

TEST_F(MadeSceneFrames, EveryNamedSceneLoadsAndDrawsAFrame) {
  int32_t count = 0;
  const NamedScene* const scenes = namedScenes(count);
  for (int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(scenes[i].name);
    const SceneDescription d = scenes[i].describe();
    const std::string path = ::testing::TempDir() + "kro_frame_" + std::to_string(getpid()) + "_" + scenes[i].name + ".kro";
    ASSERT_TRUE(writeSceneFile(d, SceneChoices{}, path.c_str()));
    ASSERT_EQ(loadScene(*w, path.c_str(), kScenePlayerLoad), 1);
    EXPECT_EQ(w->objectCount, static_cast<int32_t>(d.objects.size()));
    drawFrame(d);
    // A scene without lights has no place to look from here; it must still
    // draw without fault and leave the Renderer on the back buffer.
    if (!d.lights.empty()) {
      EXPECT_FALSE(r->device->drawLog.empty());
    }
    r->device->drawLog.clear();
    EXPECT_EQ(r->currentTarget, kBackBufferTarget);
    w->freeAll();
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace kro
