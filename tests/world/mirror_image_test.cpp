// The mirror pass drawn on the software device: a red box above a half-
// transparent floor mirror. Inside the floor the picture equals the same
// scene with a real box placed at the mirror image (the reflection is the box
// mirrored about the floor's plane); outside the floor it equals the scene
// without that box (nothing of the reflection leaks out of the mirror).
#include <gtest/gtest.h>

#include <vector>

#include "geometry/mesh_object.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/testing.h"
#include "tests/render/render_fixture.h"
#include "tests/world/world_builder.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
constexpr uint32_t kBackground = 0x000000;
// Plain coloured, textured vertices without lightmaps.
constexpr uint32_t kLayerFlags = kContainerColour | kContainerTexCoords;

class MirrorImageTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    r->stencilEnabled = 1;
    ASSERT_EQ(r->createWindowedDevice(kWidth, kHeight, 3), 1);
    // A 62-degree view over the small target.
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

  // A box lo..hi of one colour; kind 1 draws in the blended pass.
  int32_t box(const Vec3& lo, const Vec3& hi, float red, float green, float blue, float alpha, int16_t kind) {
    const int32_t i = WorldBuilder(*w).addBox(lo, hi, 0);
    MeshObject* const mesh = w->objects[i];
    mesh->visible = 1;
    VertexBufferContainer* const c = r->compileMesh(mesh, kLayerFlags);
    c->lockVertices();
    for (int32_t v = 0; v < c->vertexCount; ++v) c->setColourAlpha(v, red, green, blue, alpha);
    c->unlockVertices();
    for (auto* g = c->drawGroups.head; g != nullptr; g = g->next) g->payload.kind = kind;
    w->objectLayerBuffers[i] = c;
    return i;
  }

  // The floor y in 1..1.1 (its plane y = 1, facing up, which is -y here), the
  // red box above it, and optionally the box's mirror image below the floor.
  // The mirror's surface is clear: the mark draw blends it like any blended
  // group, so a tinted surface would show twice where the scene without
  // mirrors shows it once.
  void buildScene(bool withImage) {
    emptyWorld(*w);
    const int32_t floor = box(Vec3(-2.0f, 1.0f, 3.0f), Vec3(2.0f, 1.1f, 10.0f), 0.5f, 0.5f, 0.5f, 0.0f, 1);
    w->objects[floor]->mirror = 1;
    w->objects[floor]->mirrorPlane = Plane(0.0f, -1.0f, 0.0f, 1.0f);
    const int32_t red = box(Vec3(-0.5f, -1.0f, 5.0f), Vec3(0.5f, 0.0f, 6.0f), 1.0f, 0.0f, 0.0f, 1.0f, 0);
    WorldBuilder(*w).link(floor, red);
    if (withImage) box(Vec3(-0.5f, 2.0f, 5.0f), Vec3(0.5f, 3.0f, 6.0f), 1.0f, 0.0f, 0.0f, 1.0f, 0);
  }

  std::vector<uint32_t> render(uint8_t mirrors) {
    Matrix4 view{};
    view.setCameraView(0.0f, -0.5f, 0.0f, 0.0f, 0.2f, 1.0f, 0.0f);
    r->setViewMatrix(&view.m[0][0]);
    Matrix4 identity{};
    identity.setIdentity();
    r->setWorldBaseMatrix(&identity.m[0][0]);
    EXPECT_EQ(r->device->BeginScene(), D3D_OK);
    r->beginFrame();
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i]->visible = 1;
    w->drawScene(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.0f, 0.0f, 1.0f), kWidth, kHeight, 0, 0, 1, 1, mirrors, 0);
    r->endFrame();
    r->device->EndScene();
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        pixels[static_cast<size_t>(y) * kWidth + x] = d3d9SurfacePixel(r->device->backBuffer, x, y) & 0xFFFFFF;
      }
    }
    return pixels;
  }

  std::unique_ptr<World> w;
};

// Every channel within one step.
bool close(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

TEST_F(MirrorImageTest, ReflectionIsTheMirroredBoxInsideTheMirrorOnly) {
  // The mirror's area on screen: the floor alone, opaque.
  emptyWorld(*w);
  box(Vec3(-2.0f, 1.0f, 3.0f), Vec3(2.0f, 1.1f, 10.0f), 0.5f, 0.5f, 0.5f, 1.0f, 0);
  const std::vector<uint32_t> floorOnly = render(0);
  buildScene(false);
  const std::vector<uint32_t> mirrored = render(1);
  // The same picture from one rasteriser thread as from all of them.
  rasterSetThreadCount(1);
  const std::vector<uint32_t> oneThread = render(1);
  rasterSetThreadCount(0);
  EXPECT_EQ(oneThread, mirrored);
  const std::vector<uint32_t> plain = render(0);
  buildScene(true);
  const std::vector<uint32_t> withImage = render(0);

  int32_t floorPixels = 0;
  int32_t reflectionPixels = 0;
  int32_t imageOutside = 0;
  for (size_t k = 0; k < mirrored.size(); ++k) {
    const bool onFloor = floorOnly[k] != kBackground;
    floorPixels += onFloor;
    reflectionPixels += mirrored[k] != plain[k];
    if (onFloor) {
      EXPECT_TRUE(close(mirrored[k], withImage[k])) << "floor pixel " << k % kWidth << ", " << k / kWidth;
    } else {
      imageOutside += withImage[k] != plain[k];
      EXPECT_TRUE(close(mirrored[k], plain[k])) << "pixel " << k % kWidth << ", " << k / kWidth;
    }
  }
  // The scene shows the floor, the reflection and a part of the image that
  // the mirror's edge cuts off.
  EXPECT_GT(floorPixels, 1000);
  EXPECT_GT(reflectionPixels, 50);
  EXPECT_GT(imageOutside, 0);
}

}  // namespace
}  // namespace kro
