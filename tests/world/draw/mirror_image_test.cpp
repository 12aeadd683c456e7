// The mirror pass drawn on the software device: a red box above a half-
// transparent floor mirror. Inside the floor the picture equals the same
// scene with a real box placed at the mirror image (the reflection is the box
// mirrored about the floor's plane); outside the floor it equals the scene
// without that box (nothing of the reflection leaks out of the mirror).
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/raster/raster.h"
#include "tests/world/picture_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kMirrorImageBackground = 0x000000;

class MirrorImageTest : public PictureTest {
 protected:
  // The floor y in 1..1.1 (its plane y = 1, facing up, which is -y here), the
  // red box above it, and optionally the box's mirror image below the floor.
  // The mirror's surface is clear: the mark draw blends it like any blended
  // group, so a tinted surface would show twice where the scene without
  // mirrors shows it once.
  void buildScene(bool withImage) {
    emptyWorld(*w);
    const int32_t floor = box(Vec3(-2.0f, 1.0f, 3.0f), Vec3(2.0f, 1.1f, 10.0f), 0.5f, 0.5f, 0.5f, 0.0f, 1);
    w->objects[floor].mesh->mirror = 1;
    w->objects[floor].mesh->mirrorPlane = Plane(0.0f, -1.0f, 0.0f, 1.0f);
    const int32_t red = box(Vec3(-0.5f, -1.0f, 5.0f), Vec3(0.5f, 0.0f, 6.0f), 1.0f, 0.0f, 0.0f, 1.0f, 0);
    WorldBuilder(*w).link(floor, red);
    if (withImage) box(Vec3(-0.5f, 2.0f, 5.0f), Vec3(0.5f, 3.0f, 6.0f), 1.0f, 0.0f, 0.0f, 1.0f, 0);
  }

  std::vector<uint32_t> render(uint8_t mirrors) {
    look(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.0f, 0.2f, 1.0f));
    EXPECT_EQ(r->device->BeginScene(), D3D_OK);
    r->beginFrame();
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visible = 1;
    w->drawScene(w->cameraEye, Vec3(0.0f, 0.0f, 1.0f), kPictureWidth, kPictureHeight, 0, 0, 1, 1, mirrors, 0);
    r->endFrame();
    r->device->EndScene();
    return backBuffer();
  }
};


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
    const bool onFloor = floorOnly[k] != kMirrorImageBackground;
    floorPixels += onFloor;
    reflectionPixels += mirrored[k] != plain[k];
    if (onFloor) {
      EXPECT_TRUE(withinOneStep(mirrored[k], withImage[k])) << "floor pixel " << k % kPictureWidth << ", " << k / kPictureWidth;
    } else {
      imageOutside += withImage[k] != plain[k];
      EXPECT_TRUE(withinOneStep(mirrored[k], plain[k])) << "pixel " << k % kPictureWidth << ", " << k / kPictureWidth;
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
