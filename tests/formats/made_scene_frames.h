// Scene files of the scene maker loaded as the scene player loads them
// (atlas size 4) into a Renderer of the test's own made like the show's on the
// software device, and drawn a frame at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "formats/scene_read/scene_animation.h"
#include "geometry/plants/plant_effects.h"
#include "tests/render/render_fixture.h"
#include "tests/world/world_on_device.h"
#include "tools/scene_maker/maker/scene_description.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

class MadeSceneFrames : public RenderTest {
 protected:
  static constexpr int32_t kWidth = 160;
  static constexpr int32_t kHeight = 120;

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

}  // namespace kro
