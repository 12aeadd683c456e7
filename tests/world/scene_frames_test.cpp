// Sixty frames of the show's kind-2 frame (prepass, reflected scene draw,
// kind-2 stamp, scene draw with mirrors and light groups, bump-light pass) on
// the software device, with a moving camera, over a small world that has a
// bit of everything: rooms with lights, a mirror, a reflective kind-2 tile, a
// bump-mapped kind-2 object, added objects with shadow volumes, carried
// lights, an environment map, fixed-function lighting, a stored matrix and
// one outside every room. Run under the sanitizers, and every frame leaves
// the Renderer as the next one expects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bench/world/world_draw_setup.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/render/render_fixture.h"
#include "tests/world/world_builder.h"
#include "world/draw/scene_draw.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr int32_t kSceneFramesWidth = 160;
constexpr int32_t kSceneFramesHeight = 120;
constexpr int32_t kSceneFramesFrames = 60;
constexpr uint32_t kLayerFlags = kContainerColour | kContainerTexCoords;
// A pushable, capped volume of the normal format, as the shadow draw tests use.
constexpr uint32_t kVolumeFlags = 0x20100d;

class SceneFramesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    prepareLikeTheShow();
    ASSERT_EQ(r->createWindowedDevice(kSceneFramesWidth, kSceneFramesHeight, 3), 1);
    r->focalLength = 100.0f;
    r->resetCamera();
    w = std::make_unique<World>();
    w->renderer = r.get();
  }
  void TearDown() override {
    emptyWorld(*w);
    w.reset();
    RenderTest::TearDown();
  }

  int32_t worldBox(const Vec3& lo, const Vec3& hi, uint32_t type) {
    const int32_t i = WorldBuilder(*w).addBox(lo, hi, type);
    w->objects[i].layerBuffer = r->compileMesh(w->objects[i].mesh, kLayerFlags);
    for (int k = 0; k < 3; ++k) w->objects[i].mesh->lightSlots[k] = k < 2 ? k : kSunLight;
    return i;
  }

  int32_t added(const Vec3& pos, uint32_t type) {
    MeshObject* const mesh = new MeshObject();
    mesh->makeSharedVertexBox(1.0f, 1.0f, 1.0f);
    mesh->POS = pos;
    mesh->objectType = type;
    mesh->lightIntensity = -1.0f;
    mesh->updateWorldTransform();
    const int32_t i = w->addedCount++;
    w->addedObjects[i].mesh = mesh;
    w->addedObjects[i].mainBuffer = r->compileMesh(mesh, kLayerFlags);
    return i;
  }

  void buildWorld() {
    WorldBuilder b(*w);
    int32_t rooms[4];
    for (int k = 0; k < 4; ++k) {
      const float x = 10.0f * static_cast<float>(k);
      rooms[k] = worldBox(Vec3(x, -6.0f, 0.0f), Vec3(x + 10.0f, 0.0f, 10.0f), 0);
      if (k > 0) b.link(rooms[k - 1], rooms[k]);
    }
    for (int k = 0; k < 3; ++k) b.addLight(Vec3(5.0f + 10.0f * static_cast<float>(k), -4.0f, 5.0f));
    const int32_t mirror = worldBox(Vec3(2.0f, -1.0f, 8.0f), Vec3(4.0f, 0.0f, 9.0f), 0);
    w->objects[mirror].mesh->mirror = 1;
    w->objects[mirror].mesh->mirrorPlane = Plane(0.0f, 0.0f, -1.0f, 8.0f);
    b.link(rooms[0], mirror);
    const int32_t tile = worldBox(Vec3(10.0f, -0.2f, 2.0f), Vec3(14.0f, 0.0f, 6.0f), kTypeKind2);
    w->objects[tile].mesh->mirror = 1;
    w->objects[tile].mesh->mirrorPlane = Plane(0.0f, -1.0f, 0.0f, -0.2f);
    b.link(rooms[1], tile);
    const int32_t bumped = worldBox(Vec3(22.0f, -2.0f, 4.0f), Vec3(24.0f, 0.0f, 6.0f), kTypeKind2);
    w->objects[bumped].bumpMapped = 1;
    worldBox(Vec3(32.0f, -2.0f, 4.0f), Vec3(33.0f, -1.0f, 5.0f), 1);

    for (int k = 0; k < 4; ++k) {
      const int32_t i = added(Vec3(5.0f + 10.0f * static_cast<float>(k), -2.0f, 4.0f), 1);
      w->addedObjects[i].mesh->castsShadow = 1;
      w->addedObjects[i].shadowVolume = new VertexBufferContainer();
      w->addedObjects[i].shadowVolume->bindRenderer(r.get());
      w->addedObjects[i].shadowVolume->fillShadowVolume(w->addedObjects[i].mesh, kVolumeFlags);
    }
    const int32_t lamp = added(Vec3(15.0f, -3.0f, 7.0f), 1);
    w->addedObjects[lamp].mesh->lightIntensity = 0.3f;
    w->addedObjects[lamp].mesh->lightColour = Vec4(1.0f, 0.8f, 0.6f, 1.0f);
    w->addedObjects[lamp].lightDirBuffer = r->compileMesh(w->addedObjects[lamp].mesh, kLayerFlags);
    w->addedObjects[lamp].plainBuffer = r->compileMesh(w->addedObjects[lamp].mesh, kLayerFlags);
    added(Vec3(25.0f, -3.0f, 3.0f), kAddedEnvMapped);
    w->addedObjects[added(Vec3(35.0f, -3.0f, 3.0f), 1)].mesh->copyFlag = 1;
    MeshObject& stored = *w->addedObjects[added(Vec3(0.0f, 0.0f, 0.0f), 5)].mesh;
    stored.matrixMode = kMatrixModeStored;
    stored.worldMatrix.setIdentity();
    stored.worldMatrix.translate(6.0f, -3.0f, 2.0f);
    added(Vec3(-50.0f, -3.0f, -50.0f), 1);
  }

  void frame(int32_t n) {
    const float t = static_cast<float>(n) / static_cast<float>(kSceneFramesFrames);
    w->cameraEye = Vec3(2.0f + 35.0f * t, -3.0f + t, 1.0f);
    Matrix4 view{};
    view.setCameraView(w->cameraEye.x, w->cameraEye.y, w->cameraEye.z, 0.5f - t, 0.2f, 1.0f, 0.0f,
                       w->tolerances.point);
    w->viewMatrix = view;
    r->setViewMatrix(&view.m[0][0]);
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visible = 1;
    ASSERT_EQ(r->device->BeginScene(), D3D_OK);
    r->beginFrame();
    bench::drawShowKind2Frame(*w, kSceneFramesWidth, kSceneFramesHeight);
    r->endFrame();
    r->device->EndScene();
    r->present();
    EXPECT_FALSE(r->device->drawLog.empty()) << "frame " << n;
    r->device->drawLog.clear();
    EXPECT_EQ(r->lightCount, 3);
    Matrix4 identity{};
    identity.setIdentity();
    EXPECT_EQ(std::memcmp(&r->worldBaseMatrix, &identity, sizeof(identity)), 0);
    EXPECT_EQ(r->currentTarget, kBackBufferTarget);
  }

  std::unique_ptr<World> w;
};

TEST_F(SceneFramesTest, SixtyFramesWithAMovingCamera) {
  buildWorld();
  for (int32_t n = 0; n < kSceneFramesFrames; ++n) frame(n);
}

}  // namespace
}  // namespace kro
