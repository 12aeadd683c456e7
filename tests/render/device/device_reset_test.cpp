// The per-frame lost-device guard: a usable device begins the scene; a lost
// one is left alone; a resettable one is released, reset and rebuilt in a
// fixed order, which the diagnostic log and the device's call log show.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"

namespace kro {
namespace {

class DeviceResetTest : public LoggedRenderTest {
 protected:
  // Lost, then resettable: the next guard call resets.
  void loseDevice() {
    d3d9LoseDevices();
    d3d9MakeDevicesResettable();
  }
};

TEST_F(DeviceResetTest, UsableDeviceBeginsTheSceneOnceAndClearsTheCounters) {
  ASSERT_TRUE(createDevice());
  r->statVertices = 30;
  r->statTriangles = 10;
  const int scenes = r->device->beginSceneCount;
  EXPECT_TRUE(r->checkLostDevice());
  EXPECT_EQ(r->device->beginSceneCount, scenes + 1);
  EXPECT_EQ(r->statVertices, 0);
  EXPECT_EQ(r->statTriangles, 0);
}

TEST_F(DeviceResetTest, LostDeviceAnswersFalseAndReleasesNothing) {
  ASSERT_TRUE(createDevice());
  d3d9LoseDevices();
  r->statTriangles = 4;
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(r->checkLostDevice());
  EXPECT_EQ(r->statTriangles, 0);
  EXPECT_TRUE(r->device->callLog.empty());
  EXPECT_NE(r->targetTextures[0], nullptr);
  EXPECT_NE(r->backBuffer, nullptr);
}

TEST_F(DeviceResetTest, ResetReleasesRebuildsAndLogsInOrder) {
  ASSERT_TRUE(createDevice());
  ASSERT_EQ(hardwareVertexProcessing, 1);
  IDirect3DDevice9* const device = r->device;

  // Every default-pool object the Renderer holds: the targets and the containers' buffers.
  std::vector<uint32_t> defaultSerials;
  for (int k = 0; k < 5; ++k) {
    defaultSerials.push_back(r->targetTextures[k]->link.serial);
    defaultSerials.push_back(r->targetDepthSurfaces[k]->link.serial);
  }
  for (const VertexBufferContainer& c : r->builtInContainers) {
    ASSERT_NE(c.indexBuffer, nullptr);
    defaultSerials.push_back(c.vertexBuffer->link.serial);
    defaultSerials.push_back(c.indexBuffer->link.serial);
  }
  ASSERT_EQ(static_cast<int>(defaultSerials.size()), device->defaultPoolObjects);

  // A managed texture with a pattern; it must come through untouched.
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(r->whiteTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int i = 0; i < 16; ++i) static_cast<uint16_t*>(locked.pBits)[i] = static_cast<uint16_t>(i * 4099);
  r->whiteTexture->UnlockRect(0);

  // Light 3 set and enabled, light 5 set and disabled, light 7 never set.
  r->setPointLight(3, Vec3{1.0f, 2.0f, 3.0f}, 0.5f, 0.25f, 1.0f, 0.02f, 40.0f);
  r->enableLight(3);
  r->setDirectionalLight(5, Vec3{0.0f, 0.0f, 2.0f}, 1.0f, 0.0f, 0.0f);
  r->disableLight(5);

  logEnabled = 1;
  loseDevice();
  EXPECT_FALSE(r->checkLostDevice());

  const std::vector<std::string> expected = {
      "on lost device",  "container release", "vertex buffer container release", "vertex buffer container release",
      "vertex buffer container release", "vertex buffer container release", "surface back release",
      "secondary release", "reset", "on reset", "container restore", "container on reset", "secondary"};
  EXPECT_EQ(logLines(), expected);

  // Each default-pool object was let go before Reset.
  const std::vector<std::string>& calls = device->callLog;
  const auto reset = std::find(calls.begin(), calls.end(), "Reset");
  ASSERT_NE(reset, calls.end());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Reset"), 1);
  for (const uint32_t serial : defaultSerials) {
    const std::string release = "Release default #" + std::to_string(serial);
    EXPECT_NE(std::find(calls.begin(), reset, release), reset) << release;
  }

  // Rebuilt: targets, back buffer, container buffers.
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(r->offscreenTargetsEnabled, 1);
  for (int k = 0; k < 5; ++k) ASSERT_NE(r->targetDepthSurfaces[k], nullptr) << k;
  EXPECT_EQ(r->targetViewports[0].Width, 512u);
  ASSERT_NE(r->backBuffer, nullptr);
  for (const VertexBufferContainer& c : r->builtInContainers) EXPECT_NE(c.vertexBuffer, nullptr);
  EXPECT_EQ(device->defaultPoolObjects, static_cast<int>(defaultSerials.size()));

  ASSERT_EQ(r->whiteTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint16_t*>(locked.pBits)[i], static_cast<uint16_t>(i * 4099));
  r->whiteTexture->UnlockRect(0);

  BOOL enabled = FALSE;
  D3DLIGHT9 light{};
  ASSERT_EQ(device->GetLight(3, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_POINT);
  EXPECT_EQ(light.Position.z, 3.0f);
  EXPECT_EQ(light.Diffuse.g, 0.25f);
  device->GetLightEnable(3, &enabled);
  EXPECT_TRUE(enabled);
  ASSERT_EQ(device->GetLight(5, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction.z, 1.0f);
  device->GetLightEnable(5, &enabled);
  EXPECT_FALSE(enabled);
  EXPECT_NE(device->GetLight(7, &light), D3D_OK);

  EXPECT_TRUE(r->checkLostDevice());
}

TEST_F(DeviceResetTest, FailedResetIsLoggedByCodeAndTriedAgain) {
  const struct {
    HRESULT code;
    const char* line;  // null: no line names the code
  } cases[] = {{D3DERR_DRIVERINTERNALERROR, "drvier error"},
               {D3DERR_INVALIDCALL, "invalid call"},
               {D3DERR_OUTOFVIDEOMEMORY, "memory"},
               {D3DERR_DEVICELOST, "lost"},
               {E_FAIL, nullptr}};
  ASSERT_TRUE(createDevice());
  for (const auto& c : cases) {
    std::remove("lib3d_log.txt");
    logEnabled = 1;
    loseDevice();
    d3d9Faults().resetResult = c.code;
    d3d9Faults().resetFailures = 1;
    EXPECT_FALSE(r->checkLostDevice());
    std::vector<std::string> lines = logLines();
    const auto error = std::find(lines.begin(), lines.end(), "ERROR");
    ASSERT_NE(error, lines.end()) << c.code;
    ASSERT_GE(lines.end() - error, 2);
    EXPECT_EQ(*(error - 1), "reset");
    EXPECT_EQ(*(error + 1), c.line != nullptr ? c.line : "on reset");
    // The rebuild ran anyway; the next call resets for good, the one after draws.
    EXPECT_FALSE(r->checkLostDevice());
    EXPECT_TRUE(r->checkLostDevice());
    EXPECT_EQ(r->offscreenTargetsEnabled, 1);
  }
}

TEST_F(DeviceResetTest, TargetsThatCannotBeRemadeAreGivenUp) {
  ASSERT_TRUE(createDevice());
  loseDevice();
  d3d9Faults().createResources = true;
  EXPECT_FALSE(r->checkLostDevice());
  EXPECT_EQ(r->offscreenTargetsEnabled, 0);
  for (int k = 0; k < kOffscreenTargetCount; ++k) {
    EXPECT_EQ(r->targetTextures[k], nullptr);
    EXPECT_EQ(r->targetSurfaces[k], nullptr);
    EXPECT_EQ(r->targetDepthSurfaces[k], nullptr);
  }
  d3d9Faults().createResources = false;
  EXPECT_TRUE(r->checkLostDevice());
  EXPECT_NE(r->backBuffer, nullptr);
}

// The renderer's own effects go through OnLostDevice before Reset and
// OnResetDevice after it, both in one order: the environment pair, the blend
// effects 0, 2, 1, 3, the shadow effects 0, 4, 6, 7, 8, 9, 1, 5, 2, 3, then the
// world effects A, C, B.
TEST_F(DeviceResetTest, OwnEffectsAreLostBeforeResetAndResetAfterInOneOrder) {
  ASSERT_TRUE(createDevice());
  IDirect3DDevice9* const device = r->device;
  static const char kText[] = "TECHNIQUE T0\n{\nPASS P0\n{\nZEnable = True;\n}\n}\n";
  std::vector<const ID3DXEffect*> order;
  const auto make = [&](ID3DXEffect*& slot) {
    ASSERT_EQ(D3DXCreateEffect(device, kText, sizeof kText - 1, nullptr, nullptr, 0, nullptr, &slot, nullptr), D3D_OK);
    order.push_back(slot);
  };
  make(r->envMapEffect);
  make(r->envMapEffectLit);
  r->builtInEffectsCreated = 1;
  for (const int i : {0, 2, 1, 3}) make(r->blendEffects[i]);
  for (const int i : {0, 4, 6, 7, 8, 9, 1, 5, 2, 3}) make(r->shadowEffects[i]);
  make(r->worldEffectA);
  make(r->worldEffectC);
  make(r->worldEffectB);

  loseDevice();
  EXPECT_FALSE(r->checkLostDevice());

  const auto line = [](const char* call, const ID3DXEffect* effect) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %p", call, static_cast<const void*>(effect));
    return std::string(text);
  };
  std::vector<std::string> expected;
  for (const ID3DXEffect* effect : order) expected.push_back(line("OnLostDevice", effect));
  expected.push_back("Reset");
  for (const ID3DXEffect* effect : order) expected.push_back(line("OnResetDevice", effect));
  // The containers' own effects and the default-pool releases are other lines.
  std::vector<std::string> seen;
  for (const std::string& call : device->callLog) {
    if (std::find(expected.begin(), expected.end(), call) != expected.end()) seen.push_back(call);
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kro
