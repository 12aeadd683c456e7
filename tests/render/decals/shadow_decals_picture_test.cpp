// The shadow decal drawn as the scene draws it: a floor compiled for the
// group draw whose lightmap layers are solid pages (the layer of both lights
// red, the layer of the other light alone blue, so filtering cannot bleed),
// then the decal container of the same flags over it with depth writes off and
// a slope-scaled depth bias, seen from a camera at an angle. Every pixel of the
// floor is blue exactly where the ground point's segment to the light crosses
// the box, red elsewhere (pixels within 0.01 pixel of the shadow's outline or
// the floor's edge are not compared).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/tolerances.h"
#include "tests/render/box_shadow_rays.h"
#include "tests/render/decals/decal_fixture.h"
#include "tests/render/render_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kShadowDecalsPictureDecalFlags = 0x200287;  // code 6: lightmap on stage 0, surface texture on stage 1
constexpr int kShadowDecalsPictureWidth = 640;
constexpr int kShadowDecalsPictureHeight = 480;
const Vec3 kShadowDecalsPictureLight(0.7f, -6.0f, 0.4f);
const Vec3 kShadowDecalsPictureBoxCentre(0.2f, -1.5f, 0.1f);
constexpr float kShadowDecalsPictureBoxHalf = 0.5f;
constexpr int32_t kFirstBlock = 0;
// Blocks b + 3 (mask 0b011) and b + 2 (mask 0b010) on the pages of addDecalBlocks.
constexpr int32_t kBothLightsPage = 100 + kFirstBlock + 3;
constexpr int32_t kOtherLightPage = 100 + kFirstBlock + 2;

class ShadowDecalPictureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(createDevice(kShadowDecalsPictureWidth, kShadowDecalsPictureHeight));
    device = r->device;
    addDecalBlocks(*r, 8);
    for (int32_t page = 100; page < 108; ++page) r->fillLightmapSolid(page, 0.0f, 1.0f, 0.0f);
    r->fillLightmapSolid(kBothLightsPage, 1.0f, 0.0f, 0.0f);
    r->fillLightmapSolid(kOtherLightPage, 0.0f, 0.0f, 1.0f);
    r->setPointLight(0, kShadowDecalsPictureLight, 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
    r->textureIdBase = -1;  // the surface stage shows white: the pixel is the lightmap page

    DecalFloorLayout layout;
    layout.firstBlock = kFirstBlock;
    layout.uvMap0 = kFirstBlock + 3;
    layout.texturePerCell = false;
    floor.build(layout);
    receiver = r->compileMesh(&floor.mesh, kShadowDecalsPictureDecalFlags);
    ASSERT_NE(receiver, nullptr);

    box.makeSharedVertexBox(2 * kShadowDecalsPictureBoxHalf, 2 * kShadowDecalsPictureBoxHalf, 2 * kShadowDecalsPictureBoxHalf);
    box.POS = kShadowDecalsPictureBoxCentre;
    box.boundRadius = -1.0f;
    decal.flags = kShadowDecalsPictureDecalFlags;
    decal.bindRenderer(r.get());
    decal.create(4000, 12000, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    r->beginFrame();
  }
  void TearDown() override {
    decal.destroy();
    if (receiver != nullptr) {
      receiver->destroy();
      delete receiver;
    }
    box.freeMeshData();
    if (device != nullptr && device->inScene) device->EndScene();
    RenderTest::TearDown();
  }

  void drawScene() {
    D3DXMATRIX projection{};
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, static_cast<float>(kShadowDecalsPictureWidth) / kShadowDecalsPictureHeight, r->nearPlane, 100.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    Matrix4 view{};
    view.setIdentity();
    view.setCameraView(3.0f, -4.0f, -5.0f, -3.0f, 4.0f, 5.0f, 0.0f, Tolerances{}.point);
    r->setViewMatrix(&view.m[0][0]);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    Matrix4 identity{};
    identity.setIdentity();
    r->setWorldMatrix(&identity.m[0][0]);
    r->currentContainer = receiver;
    r->renderWithMaterial();

    r->meshContainer = &decal;
    r->drawMeshObject(0, &box, &floor.fixed, kDecalReplace, Tolerances{});
    r->setState(1, 17);
    r->setState(11, 4);
    r->currentContainer = &decal;
    r->renderWithMaterial();
  }

  // 1 shadowed, 0 lit, -1 no floor under the pixel.
  int shadowAt(double x, double y) {
    double g[3];
    if (!groundPoint(pixelRay(device, x, y, kShadowDecalsPictureWidth, kShadowDecalsPictureHeight), g)) return -1;
    if (std::fabs(g[0]) > 2.0 || std::fabs(g[2]) > 2.0) return -1;
    const double light[3] = {kShadowDecalsPictureLight.x, kShadowDecalsPictureLight.y, kShadowDecalsPictureLight.z};
    return segmentCrossesBox(g, light, kShadowDecalsPictureBoxCentre, kShadowDecalsPictureBoxHalf) ? 1 : 0;
  }

  IDirect3DDevice9* device = nullptr;
  DecalFloor floor;
  VertexBufferContainer* receiver = nullptr;
  MeshObject box{};
  VertexBufferContainer decal;
};

TEST_F(ShadowDecalPictureTest, BlueExactlyInTheBoxShadowRedElsewhere) {
  drawScene();
  ASSERT_GT(decal.drawIndexCount, 0);
  int shadowed = 0;
  int lit = 0;
  int wrong = 0;
  for (int y = 0; y < kShadowDecalsPictureHeight; ++y) {
    for (int x = 0; x < kShadowDecalsPictureWidth; ++x) {
      const int centre = shadowAt(x, y);
      bool clear = centre >= 0;
      for (const double dx : {-0.01, 0.01}) {
        for (const double dy : {-0.01, 0.01}) clear = clear && shadowAt(x + dx, y + dy) == centre;
      }
      if (!clear) continue;
      const uint32_t p = d3d9SurfacePixel(device->backBuffer, x, y) & 0xFFFFFF;
      const uint32_t expected = centre == 1 ? 0x0000FF : 0xFF0000;
      const int red = static_cast<int>((p >> 16) & 0xFF);
      const int blue = static_cast<int>(p & 0xFF);
      const bool near = std::abs(red - static_cast<int>((expected >> 16) & 0xFF)) <= 1 &&
                        std::abs(blue - static_cast<int>(expected & 0xFF)) <= 1 && ((p >> 8) & 0xFF) <= 1;
      if (!near && wrong++ < 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << p;
      (centre == 1 ? shadowed : lit) += 1;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(shadowed, 1000);
  EXPECT_GT(lit, 1000);
}

}  // namespace
}  // namespace kro
