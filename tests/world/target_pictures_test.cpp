// Pictures of the kind-2 prepass and of the environment view: the prepass
// marks the stencil exactly where the reflective kind-2 surface shows, and an
// environment-mapped added object fills the reflection target and leaves the
// scene's saved target current.
#include <gtest/gtest.h>

#include <vector>

#include "tests/world/picture_fixture.h"
#include "world/draw/scene_draw.h"

namespace kro {
namespace {

constexpr uint32_t kTargetPicturesBackground = 0x000000;

class TargetPictureTest : public PictureTest {
 protected:
  void drawFrame() {
    look(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.0f, 0.2f, 1.0f));
    ASSERT_EQ(r->device->BeginScene(), D3D_OK);
    r->beginFrame();
    w->drawScene(w->cameraEye, Vec3(0.0f, 0.0f, 1.0f), kPictureWidth, kPictureHeight, 0, 0, 1, 1, 1, 0);
    r->endFrame();
    r->device->EndScene();
  }
};

TEST_F(TargetPictureTest, Kind2PrepassMarksOnlyTheKind2Surface) {
  const Vec3 floorLo(-2.0f, 1.0f, 3.0f);
  const Vec3 floorHi(2.0f, 1.1f, 10.0f);
  // The surface's area on screen: the floor alone, opaque.
  box(floorLo, floorHi, 0.5f, 0.5f, 0.5f, 1.0f, 0);
  drawFrame();
  const std::vector<uint32_t> area = backBuffer();
  emptyWorld(*w);

  const int32_t floor = box(floorLo, floorHi, 0.5f, 0.5f, 0.5f, 0.5f, 1, kTypeKind2);
  w->objects[floor].mesh->mirror = 1;
  w->objects[floor].mesh->mirrorPlane = Plane(0.0f, 1.0f, 0.0f, -1.0f);  // the eye lies behind it
  box(Vec3(-0.5f, -1.0f, 5.0f), Vec3(0.5f, 0.0f, 6.0f), 1.0f, 0.0f, 0.0f, 1.0f, 0);
  box(Vec3(1.0f, -1.0f, 5.0f), Vec3(1.5f, 0.0f, 6.0f), 0.0f, 1.0f, 0.0f, 1.0f, 0, kTypeKind2);
  look(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.0f, 0.2f, 1.0f));
  ASSERT_EQ(r->device->BeginScene(), D3D_OK);
  r->beginFrame();
  ASSERT_TRUE(w->drawKind2Prepass());
  r->device->EndScene();
  int32_t marked = 0;
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      const bool onSurface = area[static_cast<size_t>(y) * kPictureWidth + x] != kTargetPicturesBackground;
      const DWORD stencil = d3d9SurfaceStencil(r->device->autoDepthStencil, x, y);
      EXPECT_EQ(stencil, onSurface ? 1u : 0u) << x << ", " << y;
      marked += stencil == 1;
    }
  }
  EXPECT_GT(marked, 1000);
  Matrix4 reflection{};
  reflection.setReflection(0.0f, 1.0f, 0.0f, -1.0f);
  EXPECT_EQ(std::memcmp(&r->worldBaseMatrix, &reflection, sizeof(reflection)), 0);
}

TEST_F(TargetPictureTest, EnvironmentViewFillsTheReflectionTarget) {
  // A room around the object (seen from inside, its faces are culled) and a
  // green box linked to it between the object and the eye.
  const int32_t room = box(Vec3(-3.0f, -3.0f, 1.0f), Vec3(3.0f, 1.0f, 12.0f), 0.2f, 0.2f, 0.2f, 1.0f, 0);
  const int32_t green = box(Vec3(-1.0f, -2.0f, 2.5f), Vec3(1.0f, 0.0f, 3.5f), 0.0f, 1.0f, 0.0f, 1.0f, 0);
  WorldBuilder(*w).link(room, green);
  w->backgroundColour[0] = 0.0f;
  w->backgroundColour[1] = 0.0f;
  w->backgroundColour[2] = 1.0f;
  MeshObject* const mesh = new MeshObject();
  mesh->makeSharedVertexBox(1.0f, 1.0f, 1.0f);
  mesh->POS = Vec3(0.0f, -1.0f, 6.0f);
  mesh->objectType = kAddedEnvMapped;
  mesh->updateWorldTransform();
  w->addedObjects[0].mesh = mesh;
  w->addedObjects[0].mainBuffer = r->compileMesh(mesh, kPictureLayerFlags);
  w->addedCount = 1;
  w->setSavedRenderValue(39);
  const float focal = r->focalLength;
  look(Vec3(0.0f, -0.5f, 0.0f), Vec3(0.0f, 0.2f, 1.0f));
  ASSERT_EQ(r->device->BeginScene(), D3D_OK);
  r->beginFrame();
  w->drawScene(w->cameraEye, Vec3(0.0f, 0.0f, 1.0f), kPictureWidth, kPictureHeight, 0, 0, 1, 1, 1, 0);
  EXPECT_EQ(r->currentTarget, 39);
  EXPECT_EQ(r->focalLength, focal);
  r->endFrame();
  r->device->EndScene();
  D3DSURFACE_DESC desc{};
  IDirect3DSurface9* const target = r->targetSurfaces[w->reflectionTarget - kFirstOffscreenTarget];
  target->GetDesc(&desc);
  const std::vector<uint32_t> seen = pixels(target, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height));
  int32_t background = 0;
  int32_t greenSeen = 0;
  for (const uint32_t p : seen) {
    background += p == 0x0000FF;
    greenSeen += p == 0x00FF00;
  }
  // The environment view drew the background and the box near the object.
  EXPECT_GT(background + greenSeen, static_cast<int32_t>(seen.size()) / 2);
  EXPECT_GT(greenSeen, 0);
}

}  // namespace
}  // namespace kro
