// Shadow volumes drawn into the stencil buffer: a closed box over a ground
// quad, lit by a point light above it, against the shadow computed here from
// each ground point's segment to the light; the counts of each method, marks
// that keep every vertex in place, the effects each method draws with, and the
// near-plane end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "render/effects/builtin_effects.h"
#include "tests/render/box_shadow_rays.h"
#include "tests/render/render_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kVolumeFlags = 0x20100d;
constexpr uint32_t kGroundFlags = 0x2;  // position and colour
constexpr int kShadowVolumeEffectsWidth = 640;
constexpr int kShadowVolumeEffectsHeight = 480;
const Vec3 kShadowVolumeEffectsLight(0.7f, -6.0f, 0.4f);
// The box: centre and half extent; the ground is the plane y = 0, "up" is -y.
const Vec3 kShadowVolumeEffectsBoxCentre(0.0f, -1.5f, 0.0f);
constexpr float kShadowVolumeEffectsBoxHalf = 0.5f;
constexpr float kLength = 20.0f;  // reaches well below the ground

class ShadowVolumeDrawTest : public RenderTest {
 protected:
  void makeScene(bool twoSidedStencil) {
    d3d9RestoreDefaults();
    if (!twoSidedStencil) adapterProfile().caps.StencilCaps &= ~static_cast<DWORD>(D3DSTENCILCAPS_TWOSIDED);
    ASSERT_TRUE(createDevice(kShadowVolumeEffectsWidth, kShadowVolumeEffectsHeight));
    device = r->device;
    box.makeSharedVertexBox(2 * kShadowVolumeEffectsBoxHalf, 2 * kShadowVolumeEffectsBoxHalf, 2 * kShadowVolumeEffectsBoxHalf);
    volume.bindRenderer(r.get());
    volume.fillShadowVolume(&box, kVolumeFlags);
    volume.lightIndex = 0;
    volume.drawParameter = kLength;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    beginFrame();
  }
  // The view, projection and light, a cleared frame and the ground in depth.
  void beginFrame() {
    D3DXMATRIX projection{};
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, static_cast<float>(kShadowVolumeEffectsWidth) / kShadowVolumeEffectsHeight, r->nearPlane, 100.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    Matrix4 view{};
    view.setIdentity();
    view.setCameraView(0.0f, -6.0f, -10.0f, 0.0f, 6.0f, 10.0f, 0.0f, Tolerances{}.point);
    r->setViewMatrix(&view.m[0][0]);
    r->setPointLight(0, kShadowVolumeEffectsLight, 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    drawGround();
  }
  void TearDown() override {
    volume.destroy();
    tweened.destroy();
    ground.destroy();
    box.freeMeshData();
    if (device != nullptr && device->inScene) device->EndScene();
    RenderTest::TearDown();
    device = nullptr;
  }

  void setWorld(const Vec3& at) {
    D3DXMATRIX world{};
    D3DXMatrixIdentity(&world);
    world.m[3][0] = at.x;
    world.m[3][1] = at.y;
    world.m[3][2] = at.z;
    device->SetTransform(D3DTS_WORLD, &world);
  }

  // A quad at y = 0 written into depth.
  void drawGround() {
    if (ground.vertexBuffer == nullptr) makeGround();
    setWorld(Vec3(0.0f, 0.0f, 0.0f));
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    r->currentContainer = &ground;
    r->renderWithMaterial();
  }
  void makeGround() {
    ground.flags = kGroundFlags;
    ground.bindRenderer(r.get());
    ground.create(4, 6, 0);
    ground.lockVertices();
    ground.lockIndices();
    const float corners[4][2] = {{-40, -40}, {40, -40}, {40, 40}, {-40, 40}};
    for (int i = 0; i < 4; ++i) {
      ground.setPosition(i, corners[i][0], 0.0f, corners[i][1]);
      ground.setColour(i, 0.5f, 0.5f, 0.5f);
    }
    ground.setTriangle(0, 0, 1, 2);
    ground.setTriangle(1, 0, 2, 3);
    ground.unlockVertices();
    ground.unlockIndices();
  }

  void drawVolume(int32_t method) { drawVolume(method, volume); }
  void drawVolume(int32_t method, VertexBufferContainer& which) {
    *r->settingRef("F") = method;
    *r->settingRef("H") = 0;
    setWorld(kShadowVolumeEffectsBoxCentre);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    r->currentContainer = &which;
    r->renderWithMaterial();
  }

  // 1 shadowed, 0 lit, -1 no ground under the pixel.
  int shadowAt(double x, double y) {
    double g[3];
    if (!groundPoint(pixelRay(device, x, y, kShadowVolumeEffectsWidth, kShadowVolumeEffectsHeight), g)) return -1;
    const double light[3] = {kShadowVolumeEffectsLight.x, kShadowVolumeEffectsLight.y, kShadowVolumeEffectsLight.z};
    return segmentCrossesBox(g, light, kShadowVolumeEffectsBoxCentre, kShadowVolumeEffectsBoxHalf) ? 1 : 0;
  }

  // Compares every pixel not within 0.01 pixel of the shadow's outline;
  // answers how many shadowed pixels were seen.
  int expectStencil(DWORD shadowed) {
    int seen = 0;
    int wrong = 0;
    for (int y = 0; y < kShadowVolumeEffectsHeight; ++y) {
      for (int x = 0; x < kShadowVolumeEffectsWidth; ++x) {
        const int centre = shadowAt(x, y);
        bool clear = centre >= 0;
        for (const double dx : {-0.01, 0.01}) {
          for (const double dy : {-0.01, 0.01}) clear = clear && shadowAt(x + dx, y + dy) == centre;
        }
        if (!clear) continue;
        const DWORD expected = centre == 1 ? shadowed : 0;
        const DWORD held = d3d9SurfaceStencil(device->autoDepthStencil, x, y);
        if (held != expected && wrong++ < 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << held;
        seen += centre;
      }
    }
    EXPECT_EQ(wrong, 0);
    return seen;
  }

  IDirect3DDevice9* device = nullptr;
  MeshObject box{};
  VertexBufferContainer volume;
  VertexBufferContainer tweened;
  VertexBufferContainer ground;
};

TEST_F(ShadowVolumeDrawTest, StencilHoldsTheShadowOfEachMethod) {
  struct Case {
    bool twoSidedStencil;
    int32_t method;  // setting "F"
    DWORD shadowed;  // the count a shadowed pixel holds
  };
  // Two-sided counting wraps to 255; the culled passes and the depth-fail
  // method count to 1.
  const Case kCases[] = {{true, 0, 255}, {false, 0, 1}, {true, 1, 1}, {true, 2, 255}, {false, 2, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("F " + std::to_string(c.method) + (c.twoSidedStencil ? " two-sided" : " one-sided"));
    makeScene(c.twoSidedStencil);
    drawVolume(c.method);
    EXPECT_GT(expectStencil(c.shadowed), 1000);
    TearDown();
    SetUp();
  }
}

// A lost device reset with every shadow effect made keeps the effects and
// draws the same stencil afterwards.
TEST_F(ShadowVolumeDrawTest, ResetKeepsTheEffectsAndThePicture) {
  makeScene(true);
  drawVolume(0);
  const int before = expectStencil(255);
  const std::vector<ID3DXEffect*> effects(std::begin(r->shadowEffects), std::end(r->shadowEffects));
  device->EndScene();
  d3d9LoseDevices();
  d3d9MakeDevicesResettable();
  EXPECT_FALSE(r->checkLostDevice());
  ASSERT_TRUE(r->checkLostDevice());  // begins the scene
  EXPECT_EQ(std::vector<ID3DXEffect*>(std::begin(r->shadowEffects), std::end(r->shadowEffects)), effects);
  beginFrame();
  drawVolume(0);
  EXPECT_EQ(expectStencil(255), before);
}

TEST_F(ShadowVolumeDrawTest, ZeroMarksMoveNothing) {
  makeScene(true);
  void* data = nullptr;
  ASSERT_EQ(volume.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  for (int32_t i = 0; i < volume.vertexCount; ++i) {
    const float zero = 0.0f;
    std::memcpy(static_cast<uint8_t*>(data) + static_cast<size_t>(i) * volume.stride + 24, &zero, 4);
  }
  volume.vertexBuffer->Unlock();
  drawVolume(0);
  for (int y = 0; y < kShadowVolumeEffectsHeight; y += 3) {
    for (int x = 0; x < kShadowVolumeEffectsWidth; x += 3) ASSERT_EQ(d3d9SurfaceStencil(device->autoDepthStencil, x, y), 0u);
  }
}

// The shadow effect whose vertex program drew each draw call, in order.
std::vector<int> drawingEffects(const Renderer& r, const IDirect3DDevice9* device) {
  std::vector<int> drawn;
  for (const DrawRecord& d : device->drawLog) {
    for (int i = 0; i < kShadowEffectCount; ++i) {
      for (const IDirect3DVertexShader9* shader : r.shadowEffects[i]->vertexShaders) {
        if (shader != nullptr && shader->link.serial == d.vertexShader) drawn.push_back(i);
      }
    }
  }
  return drawn;
}

TEST_F(ShadowVolumeDrawTest, EachMethodDrawsWithItsEffect) {
  makeScene(true);
  struct Case {
    int32_t method;
    bool tweened;
    std::vector<int> effects;  // one entry per pass
  };
  const Case kCases[] = {
      {0, false, {0}}, {2, false, {2}}, {1, false, {6, 6}}, {1, true, {8, 8}}, {0, true, {4}}, {2, true, {4}},
  };
  // A tweened volume carries its second key in an extra buffer.
  tweened.bindRenderer(r.get());
  tweened.fillShadowVolume(&box, kVolumeFlags | kContainerExtraBuffers);
  tweened.lightIndex = 0;
  for (const Case& c : kCases) {
    device->drawLog.clear();
    drawVolume(c.method, c.tweened ? tweened : volume);
    EXPECT_EQ(drawingEffects(*r, device), c.effects) << "F " << c.method << (c.tweened ? " tweened" : "");
  }
}

TEST_F(ShadowVolumeDrawTest, LightOutsideTheTableDrawsNoVolumeButPutsTheStagesBack) {
  makeScene(true);
  volume.lightIndex = -1;  // as constructed
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->drawLog.clear();
  drawVolume(0);
  EXPECT_TRUE(device->drawLog.empty());
  EXPECT_EQ(device->state.stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
}

// Setting "H": an object behind the near plane, farther from it than the
// light, draws nothing and skips the put-back; a light behind the camera
// reverses the plane, so the light side is positive again.
TEST_F(ShadowVolumeDrawTest, NearPlaneEndAndReversal) {
  makeScene(true);
  Matrix4 view{};
  view.setIdentity();
  // Looking away from the box: the box lies behind the camera, the light farther behind.
  view.setCameraView(0.0f, -1.5f, 3.0f, 0.0f, 0.0f, 1.0f, 0.0f, Tolerances{}.point);
  r->setViewMatrix(&view.m[0][0]);
  r->setPointLight(0, Vec3(0.0f, -1.5f, 2.0f), 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
  *r->settingRef("H") = 1;
  *r->settingRef("F") = 0;
  setWorld(kShadowVolumeEffectsBoxCentre);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->drawLog.clear();
  r->currentContainer = &volume;
  r->renderWithMaterial();
  EXPECT_TRUE(device->drawLog.empty());
  EXPECT_EQ(device->state.stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));

  // The light behind the near plane, the object in front: the volume is drawn
  // with the plane reversed, so the projection flattens onto the near side.
  r->setPointLight(0, Vec3(0.0f, -1.5f, 1.0f), 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
  setWorld(Vec3(0.0f, -1.5f, 6.0f));
  device->drawLog.clear();
  r->renderWithMaterial();
  ASSERT_FALSE(device->drawLog.empty());
  const EffectParameter* const projection = r->shadowEffects[0]->findParameter("matProjNearPlane");
  // Camera at z 3 looking along +z: the plane z = 3 + near + 0.005, its normal
  // reversed towards -z for a light at z 1 (n . l > 0 on the diagonal).
  const float z = 3.0f + r->nearPlane + 0.005f;
  const float nDotL = -1.0f * 1.0f + z;  // n = (0, 0, -1, z), l = (0, -1.5, 1, 1)
  EXPECT_NEAR(projection->values[0], nDotL, 1e-5f);
  EXPECT_NEAR(projection->values[2 * 4 + 2], nDotL + 1.0f * 1.0f, 1e-5f);
}

}  // namespace
}  // namespace kro
