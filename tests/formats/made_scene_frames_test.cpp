// Every named scene of the maker, written by the program's route, loads as
// the scene player loads it (atlas size 4) into a Renderer made like the
// show's on the software device, and draws a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/plants/plant_effects.h"
#include "tests/render/render_fixture.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_on_device.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

class MadeSceneFrames : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    prepareLikeTheShow();
    ASSERT_EQ(r->createWindowedDevice(kWidth, kHeight, 3), 1);
    r->focalLength = 100.0f;
    r->resetCamera();
    w = std::make_unique<World>();
    w->renderer = r.get();
    w->animBlock = &animation;
  }
  void TearDown() override {
    w->freeAll();
    releaseAnimationTracks(animation);
    std::free(w->blob);
    releaseEffectSlots(*w);
    for (VertexBufferContainer*& effect : plantEffects) releaseContainer(effect);
    w.reset();
    RenderTest::TearDown();
  }

  // One frame seen from the first light, looking along z.
  void drawFrame(const SceneDescription& d) {
    const Vec3 eye = d.lights.empty() ? Vec3(0.0f, 1.5f, 0.0f) : d.lights[0].position;
    w->cameraEye = eye;
    Matrix4 view{};
    view.setCameraView(eye.x, eye.y, eye.z, 0.0f, 0.2f, 1.0f, 0.0f, w->tolerances.point);
    w->viewMatrix = view;
    r->setViewMatrix(&view.m[0][0]);
    ASSERT_EQ(r->device->BeginScene(), D3D_OK);
    r->beginFrame();
    w->drawScene(eye, eye.plus(0.0f, 0.0f, 1.0f), kWidth, kHeight, 0, 0, 1, 1, 1, 0);
    r->endFrame();
    r->device->EndScene();
    r->present();
  }

  std::unique_ptr<World> w;
  SceneAnimation animation{};
};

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
