// The show-sized generated world (bench/'s S: rooms, open-air tiles, props, a
// skinned room, plants, eight lights and a hundred added objects) built by
// the post-load steps with lighting on, then sixty of the show's kind-2
// frames with a camera walking through the rooms, on the software device.
// Run under the sanitizers; every frame leaves the Renderer as the next one
// expects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bench/world/world_draw_setup.h"
#include "tests/render/render_fixture.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_on_device.h"
#include "world/draw/scene_draw.h"

namespace kro {
namespace {

constexpr int32_t kGeneratedWorldFramesWidth = 160;
constexpr int32_t kGeneratedWorldFramesHeight = 120;
constexpr int32_t kGeneratedWorldFramesFrames = 60;

class GeneratedWorldFramesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    prepareLikeTheShow();
    ASSERT_EQ(r->createWindowedDevice(kGeneratedWorldFramesWidth, kGeneratedWorldFramesHeight, 3), 1);
    r->focalLength = 100.0f;
    r->resetCamera();
    r->setState(20, 128);  // normal maps at a material's id + 128
    w = std::make_unique<World>();
    w->renderer = r.get();
  }
  void TearDown() override {
    w->freeAll();
    releaseEffectSlots(*w);
    w.reset();
    RenderTest::TearDown();
  }

  // The camera walks along the first row of rooms and turns as it goes.
  void placeCamera(int32_t n) {
    const float t = static_cast<float>(n) / static_cast<float>(kGeneratedWorldFramesFrames);
    w->cameraEye = Vec3(5.0f + 90.0f * t, 4.0f + 2.0f * t, 8.0f + 10.0f * t);
    Matrix4 view{};
    view.setCameraView(w->cameraEye.x, w->cameraEye.y, w->cameraEye.z, 0.8f - 1.6f * t, 0.2f, 1.0f, 0.0f,
                       w->tolerances.point);
    w->viewMatrix = view;
    r->setViewMatrix(&view.m[0][0]);
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visible = 1;
  }

  void frame(int32_t n) {
    placeCamera(n);
    ASSERT_EQ(r->device->BeginScene(), D3D_OK);
    r->beginFrame();
    bench::drawShowKind2Frame(*w, kGeneratedWorldFramesWidth, kGeneratedWorldFramesHeight);
    r->endFrame();
    r->device->EndScene();
    r->present();
    EXPECT_FALSE(r->device->drawLog.empty()) << "frame " << n;
    r->device->drawLog.clear();
    EXPECT_EQ(r->lightCount, bench::kSizeS.lights) << "frame " << n;
    Matrix4 identity{};
    identity.setIdentity();
    EXPECT_EQ(std::memcmp(&r->worldBaseMatrix, &identity, sizeof(identity)), 0) << "frame " << n;
    EXPECT_EQ(r->currentTarget, kBackBufferTarget) << "frame " << n;
  }

  std::unique_ptr<World> w;
};

TEST_F(GeneratedWorldFramesTest, SixtyFramesThroughTheBuiltWorld) {
  const bench::WorldSize& size = bench::kSizeS;
  const bench::BuildFigures built = bench::buildGeneratedWorld(*w, size);
  // L + 2 O + 1 calls; every world object but the skinned room has layers.
  EXPECT_EQ(built.steps, size.lights + 2 * w->objectCount + 1);
  EXPECT_EQ(built.layeredObjects, w->objectCount - 1);
  // The mirror prop and one reflective open-air tile, as the show flags them.
  MeshObject& mirror = *w->objects[size.rooms + size.openAir].mesh;
  mirror.mirror = 1;
  mirror.mirrorPlane = Plane(0.0f, 0.0f, 1.0f, -mirror.POS.z);
  MeshObject& tile = *w->objects[size.rooms].mesh;
  tile.mirror = 1;
  tile.mirrorPlane = Plane(0.0f, -1.0f, 0.0f, 0.0f);
  for (int32_t n = 0; n < kGeneratedWorldFramesFrames; ++n) frame(n);
}

}  // namespace
}  // namespace kro
