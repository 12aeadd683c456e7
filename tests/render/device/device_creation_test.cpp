// Full-screen device creation under several adapters: display size, formats,
// presentation interval, vertex processing, off-screen targets, built-in
// objects, capability answers, failures and re-creation at a new size.
#include <cstring>

#include "tests/render/render_fixture.h"

namespace kro {
namespace {

using DeviceCreationTest = RenderTest;

// The modes differ in size alone, at 60 Hz and in one 32-bit format, so size is all that decides
// the choice between them.
std::vector<D3DDISPLAYMODE> modesOf(std::initializer_list<std::pair<UINT, UINT>> sizes) {
  std::vector<D3DDISPLAYMODE> modes;
  for (const auto& size : sizes) modes.push_back({size.first, size.second, 60, D3DFMT_X8R8G8B8});
  return modes;
}

TEST_F(DeviceCreationTest, BackBufferTakesTheExactOrTheBestSmallerMode) {
  struct Case {
    int32_t width, height;
    std::vector<D3DDISPLAYMODE> modes;  // empty: the default adapter's
    UINT expectedWidth, expectedHeight;
  };
  // For 1000 x 700 the 1024 x 768 mode is too large, which leaves 800 x 600. For 320 x 200 no mode
  // is small enough, and 640 x 480 is taken although it is not the first in the list.
  const Case cases[] = {
      {1024, 768, {}, 1024, 768},
      {640, 480, {}, 640, 480},
      {1000, 700, modesOf({{800, 600}, {1024, 768}}), 800, 600},
      // Narrower than every mode: the nearest listed mode instead of 0 x 0.
      {320, 200, modesOf({{800, 600}, {640, 480}, {1024, 768}}), 640, 480},
  };
  for (const Case& c : cases) {
    releaseDeviceObjects();
    r = std::make_unique<Renderer>();
    // The profile has to be changed before createDevice, which chooses the mode from it.
    if (!c.modes.empty()) adapterProfile().modes = c.modes;
    ASSERT_TRUE(createDevice(c.width, c.height)) << c.width << "x" << c.height;
    EXPECT_EQ(r->displayWidth, static_cast<int32_t>(c.expectedWidth)) << c.width;
    EXPECT_EQ(r->displayHeight, static_cast<int32_t>(c.expectedHeight)) << c.width;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(r->backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, c.expectedWidth);
    EXPECT_EQ(desc.Height, c.expectedHeight);
    EXPECT_EQ(r->viewport.Width, c.expectedWidth);
    EXPECT_EQ(r->currentTarget, kBackBufferTarget);
    // Puts the default adapter back, so a later case with an empty list does not inherit the modes
    // of this one.
    d3d9RestoreDefaults();
  }
}

TEST_F(DeviceCreationTest, PresentParametersOfTheShow) {
  ASSERT_TRUE(createDevice());
  const D3DPRESENT_PARAMETERS& p = r->device->presentParams;
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_FLIP);
  EXPECT_FALSE(p.Windowed);
  EXPECT_TRUE(p.EnableAutoDepthStencil);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(p.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
  EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  EXPECT_EQ(r->stencilEnabled, 1);
  EXPECT_EQ(r->displayMode, 3);
  EXPECT_EQ(r->modeFormats[2][0], D3DFMT_X8R8G8B8);
  EXPECT_EQ(r->modeFormats[2][1], D3DFMT_D24S8);
  DWORD value = 0;
  // Read back from the device and not from the renderer's own fields, so it shows that the states
  // were really sent.
  r->device->GetRenderState(D3DRS_ZFUNC, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCMP_LESSEQUAL));
  r->device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, 0u);
  r->device->GetSamplerState(1, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
}

TEST_F(DeviceCreationTest, PresentationIntervalFollowsSettingL) {
  const struct {
    int32_t setting;
    UINT interval;
  } cases[] = {{1, D3DPRESENT_INTERVAL_ONE},
               {2, D3DPRESENT_INTERVAL_TWO},
               {3, D3DPRESENT_INTERVAL_THREE},
               {0, D3DPRESENT_INTERVAL_IMMEDIATE}};
  // Each case needs a new renderer, because the setting is read while the device is created. The
  // old device objects go first.
  for (const auto& c : cases) {
    releaseDeviceObjects();
    r = std::make_unique<Renderer>();
    *r->settingRef("L") = c.setting;
    ASSERT_TRUE(createDevice());
    EXPECT_EQ(r->device->presentParams.PresentationInterval, c.interval) << c.setting;
  }
}

// Hardware processing needs both the setting and a vertex shader version above 1.1: the second row
// fails on the setting alone, and the third fails on the version although the setting is 1.
TEST_F(DeviceCreationTest, VertexProcessingBySettingRAndVertexShaderVersion) {
  const struct {
    int32_t settingR;  // -1: left at its default
    DWORD vertexShader;
    bool hardware;
  } cases[] = {{-1, D3DVS_VERSION(2, 0), true},
               {0, D3DVS_VERSION(2, 0), false},
               {1, D3DVS_VERSION(1, 1), false}};
  for (const auto& c : cases) {
    releaseDeviceObjects();
    r = std::make_unique<Renderer>();
    adapterProfile().caps.VertexShaderVersion = c.vertexShader;
    if (c.settingR >= 0) *r->settingRef("R") = c.settingR;
    ASSERT_TRUE(createDevice());
    const DWORD flags = r->device->behaviourFlags;
    EXPECT_EQ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0, c.hardware) << c.settingR;
    EXPECT_EQ((flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0, !c.hardware) << c.settingR;
    // Without this flag Direct3D 9 switches the x87 unit to single precision, which would change
    // double arithmetic elsewhere in the process.
    EXPECT_NE(flags & D3DCREATE_FPU_PRESERVE, 0u);
    // Setting T and the global report the outcome of creation, not the wish expressed by setting
    // R.
    EXPECT_EQ(r->getSetting("T"), c.hardware ? 1 : 0) << c.settingR;
    EXPECT_EQ(hardwareVertexProcessing, c.hardware ? 1 : 0) << c.settingR;
  }
}

// Only D24S8 brings a stencil. Without it the first row ends at D32 although D24X8 is offered too,
// and the third, on a 16-bit display, ends at D16.
TEST_F(DeviceCreationTest, FormatsFallBackWhenTheAdapterLacksThem) {
  const struct {
    std::vector<D3DFORMAT> displayFormats;
    std::vector<D3DFORMAT> depthFormats;
    D3DFORMAT display, depth;
    uint8_t stencil;
    int32_t mode;
  } cases[] = {
      {{D3DFMT_X8R8G8B8}, {D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16}, D3DFMT_X8R8G8B8, D3DFMT_D32, 0, 3},
      {{D3DFMT_R5G6B5}, {D3DFMT_D24S8, D3DFMT_D16}, D3DFMT_R5G6B5, D3DFMT_D24S8, 1, 1},
      {{D3DFMT_R5G6B5}, {D3DFMT_D24X8, D3DFMT_D16}, D3DFMT_R5G6B5, D3DFMT_D16, 0, 1},
  };
  for (const auto& c : cases) {
    releaseDeviceObjects();
    r = std::make_unique<Renderer>();
    adapterProfile().displayFormats = c.displayFormats;
    adapterProfile().depthFormats = c.depthFormats;
    adapterProfile().modes.clear();
    // Both formats are listed at the same size, so a missing mode cannot be the cause of a
    // fallback. The choice rests on displayFormats and depthFormats alone.
    for (const D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
      adapterProfile().modes.push_back({1024, 768, 60, format});
    }
    ASSERT_TRUE(createDevice()) << c.display;
    EXPECT_EQ(r->backBufferFormat, c.display);
    EXPECT_EQ(r->device->presentParams.AutoDepthStencilFormat, c.depth);
    EXPECT_EQ(r->stencilEnabled, c.stencil);
    EXPECT_EQ(r->displayMode, c.mode);
  }
}

TEST_F(DeviceCreationTest, OffscreenTargetsFromBaseSizeClampedToD) {
  ASSERT_TRUE(createDevice());
  EXPECT_EQ(r->getSetting("D"), 2048);
  ASSERT_EQ(r->offscreenTargetsEnabled, 1);
  // All five edges are below the limit of 2048 held in setting D, so nothing is cut here. The
  // clamp itself shows in the test with a texture limit of 256.
  const UINT edges[] = {512, 1024, 1024, 1024, 1024};
  for (int k = 0; k < 5; ++k) {
    ASSERT_NE(r->targetTextures[k], nullptr) << k;
    D3DSURFACE_DESC desc{};
    r->targetSurfaces[k]->GetDesc(&desc);
    EXPECT_EQ(desc.Width, edges[k]);
    EXPECT_EQ(desc.Height, edges[k]);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    r->targetDepthSurfaces[k]->GetDesc(&desc);
    EXPECT_EQ(desc.Width, edges[k]);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    EXPECT_EQ(r->targetViewports[k].Width, edges[k]);
    EXPECT_EQ(r->targetViewports[k].MaxZ, 1.0f);
  }
  // Only the first five slots are filled at creation, and the next one stays null.
  EXPECT_EQ(r->targetTextures[5], nullptr);
  EXPECT_EQ(r->capability(3), 1);
}

TEST_F(DeviceCreationTest, SmallTextureLimitClampsTheTargets) {
  adapterProfile().caps.MaxTextureWidth = 256;
  ASSERT_TRUE(createDevice());
  EXPECT_EQ(r->getSetting("D"), 256);
  // 256 is smaller than the smallest usual edge of 512, so all five targets shrink to the same
  // size.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(r->targetViewports[k].Width, 256u) << k;
  EXPECT_EQ(r->capability(6), 0);
}

TEST_F(DeviceCreationTest, TargetsGivenUpWhenTheyCannotBeMade) {
  // No render-target format; then a texture limit of 0, which leaves no edge to make.
  for (int variant = 0; variant < 2; ++variant) {
    releaseDeviceObjects();
    r = std::make_unique<Renderer>();
    if (variant == 0) adapterProfile().renderTargetFormats.clear();
    if (variant == 1) adapterProfile().caps.MaxTextureWidth = 0;
    ASSERT_TRUE(createDevice()) << variant;
    // Creation succeeds all the same. Missing targets only switch the feature off, and capability
    // 3 tells callers so.
    EXPECT_EQ(r->offscreenTargetsEnabled, 0) << variant;
    EXPECT_EQ(r->capability(3), 0) << variant;
    for (int k = 0; k < kOffscreenTargetCount; ++k) {
      EXPECT_EQ(r->targetTextures[k], nullptr);
      EXPECT_EQ(r->targetSurfaces[k], nullptr);
      EXPECT_EQ(r->targetDepthSurfaces[k], nullptr);
    }
    // Four built-in containers with a vertex and an index buffer each make 8 objects in the
    // default pool. With software processing their buffers are managed, which leaves 0. A higher
    // count would mean that a half-made target was left behind.
    EXPECT_EQ(r->device->defaultPoolObjects, hardwareVertexProcessing ? 8 : 0) << "only the containers' buffers";
    ASSERT_NE(r->backBuffer, nullptr);
  }
}

TEST_F(DeviceCreationTest, BuiltInContainersTexturesAndQuadBuffers) {
  ASSERT_TRUE(createDevice());
  const uint32_t flags[] = {3, 0xA1, 0x87, 0x687};
  for (int i = 0; i < 4; ++i) {
    const VertexBufferContainer& c = r->builtInContainers[i];
    EXPECT_EQ(c.flags, flags[i]) << i;
    EXPECT_EQ(c.vertexCount, 20000) << i;
    EXPECT_EQ(c.indexCount, 20000) << i;
    EXPECT_NE(c.vertexBuffer, nullptr) << i;
    EXPECT_EQ(c.device, r->device) << i;
  }
  EXPECT_EQ(r->meshContainer, &r->builtInContainers[2]);

  const struct {
    IDirect3DTexture9* texture;
    uint16_t texel;
  } solids[] = {{r->blackTexture, 0x0000}, {r->whiteTexture, 0xFFFF}};
  for (const auto& s : solids) {
    ASSERT_NE(s.texture, nullptr);
    D3DSURFACE_DESC desc{};
    s.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(s.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 16; ++y) {
      // Pitch counts bytes and may be larger than the 32 bytes of 16 texels, so the row is found
      // in bytes before the cast to 16-bit texels.
      const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < 16; ++x) ASSERT_EQ(row[x], s.texel) << x << "," << y;
    }
    s.texture->UnlockRect(0);
  }

  // Both buffers hold 4 vertices. Position, colour and one texture coordinate take 12 + 4 + 8 = 24
  // bytes, 96 in all, and without the coordinate it is 16 bytes and 64.
  const struct {
    IDirect3DVertexBuffer9* buffer;
    UINT size;
    DWORD fvf;
  } quads[] = {{r->quadBuffer, 96, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1},
               {r->colourQuadBuffer, 64, D3DFVF_XYZ | D3DFVF_DIFFUSE}};
  for (const auto& q : quads) {
    ASSERT_NE(q.buffer, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    q.buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, q.size);
    EXPECT_EQ(desc.FVF, q.fvf);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  }
}

TEST_F(DeviceCreationTest, SolidTexturesTakeTheNextFormatOffered) {
  adapterProfile().textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5};
  ASSERT_TRUE(createDevice());
  D3DSURFACE_DESC desc{};
  r->whiteTexture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X1R5G5B5);
  // A8R8G8B8 was on offer in the first half as well and was passed over. Alone it leaves both
  // textures null, yet the device is still created.
  adapterProfile().textureFormats = {D3DFMT_A8R8G8B8};
  releaseDeviceObjects();
  r = std::make_unique<Renderer>();
  ASSERT_TRUE(createDevice());
  EXPECT_EQ(r->blackTexture, nullptr);
  EXPECT_EQ(r->whiteTexture, nullptr);
}

TEST_F(DeviceCreationTest, ScreenIsBlackAndPresentedOnceAtCreation) {
  ASSERT_TRUE(createDevice());
  EXPECT_EQ(r->device->presentCount, 1);
  // The mask drops the top byte, which has no meaning in an X8R8G8B8 surface.
  EXPECT_EQ(d3d9SurfacePixel(r->backBuffer, 512, 384) & 0xFFFFFF, 0u);
  EXPECT_EQ(d3d9SurfacePixel(r->targetSurfaces[0], 10, 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(firstRenderer, r.get());
  EXPECT_EQ(firstDevice, r->device);
}

TEST_F(DeviceCreationTest, CapabilityAnswers) {
  // A small adapter: one texture, no dot product, pixel shader 1.1, no stencil format.
  AdapterProfile small = defaultAdapterProfile();
  small.caps.MaxSimultaneousTextures = 1;
  small.caps.TextureOpCaps &= ~(D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_BUMPENVMAP);
  small.caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
  small.caps.MaxTextureWidth = 256;
  small.depthFormats = {D3DFMT_D16};
  // Differs from the default adapter only in the pixel shader version, which is enough to turn
  // capability 7 from 0 to 1.
  AdapterProfile large = defaultAdapterProfile();
  large.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);

  // The small adapter keeps only capability 3, the off-screen targets, which it can still make at
  // 256 texels with a D16 depth surface. Capabilities 0 and 9 are 0 for all three adapters.
  const struct {
    const AdapterProfile* profile;
    uint8_t answers[10];  // capability 0 to 9
  } cases[] = {{nullptr, {0, 1, 1, 1, 1, 1, 1, 0, 1, 0}},
               {&large, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
               {&small, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    releaseDeviceObjects();
    r = std::make_unique<Renderer>();
    // The whole profile is assigned, so nothing changed for one case carries over to the next.
    adapterProfile() = c.profile != nullptr ? *c.profile : defaultAdapterProfile();
    ASSERT_TRUE(createDevice());
    for (int n = 0; n < 10; ++n) EXPECT_EQ(r->capability(n), c.answers[n]) << "capability " << n;
    EXPECT_EQ(r->capability(-1), 0);
  }
}

TEST_F(DeviceCreationTest, BumpCapabilitySetsTheBumpMatrices) {
  ASSERT_TRUE(createDevice());
  ASSERT_EQ(r->capability(8), 1);
  const struct {
    D3DTEXTURESTAGESTATETYPE state;
    float value;
  } expected[] = {{D3DTSS_BUMPENVMAT00, 0.2f}, {D3DTSS_BUMPENVMAT01, 0.0f}, {D3DTSS_BUMPENVMAT10, 0.0f},
                  {D3DTSS_BUMPENVMAT11, 0.2f}};
  for (DWORD stage = 0; stage < 2; ++stage) {
    for (const auto& e : expected) {
      DWORD bits = 0;
      r->device->GetTextureStageState(stage, e.state, &bits);
      float value = 0.0f;
      // Direct3D passes these float states as the bits of a DWORD. Copying the bits back gives the
      // same float, so an exact comparison is right.
      std::memcpy(&value, &bits, sizeof value);
      EXPECT_EQ(value, e.value) << stage << " " << e.state;
    }
  }
}

TEST_F(DeviceCreationTest, HalFailureFallsBackToTheReferenceDevice) {
  // Only the HAL device is made to fail, so the reference device remains as the second choice.
  d3d9Faults().createHalDevice = true;
  ASSERT_TRUE(createDevice());
  EXPECT_EQ(r->device->deviceType, D3DDEVTYPE_REF);
  // Compared as a whole and not bit by bit: the fallback device is made with software processing
  // and no other flag.
  EXPECT_EQ(r->device->behaviourFlags, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  // The reference device processes vertices in software: managed buffers then.
  EXPECT_EQ(hardwareVertexProcessing, 0);
  EXPECT_EQ(r->getSetting("T"), 0);
}

TEST_F(DeviceCreationTest, FailedCreationLeavesAHarmlessRenderer) {
  const struct {
    bool direct3d, hal, ref;
  } faults[] = {{true, false, false}, {false, true, true}};
  // The first round fails at the Direct3D object itself, the second at both device types in turn.
  // Both must end in the same state, with no adapter, no Direct3D object and no device.
  for (const auto& f : faults) {
    releaseDeviceObjects();
    r = std::make_unique<Renderer>();
    d3d9Faults().createDirect3D = f.direct3d;
    d3d9Faults().createHalDevice = f.hal;
    d3d9Faults().createRefDevice = f.ref;
    EXPECT_FALSE(createDevice());
    EXPECT_EQ(r->adapter, -1);
    EXPECT_EQ(r->direct3d, nullptr);
    EXPECT_EQ(r->device, nullptr);
    // Every later call of the show's frame draws nothing and answers failure.
    r->setState(16, 51);
    r->setState(19, 56);
    r->resetViewport();
    EXPECT_FALSE(r->checkLostDevice());
    r->beginFrame();
    r->setPointLight(0, Vec3{1.0f, 2.0f, 3.0f}, 1.0f, 1.0f, 1.0f, 0.1f, 100.0f);
    r->enableLight(0);
    r->chooseTechniques();
    r->endFrame();
    r->present();
    for (int n = 0; n < 10; ++n) EXPECT_EQ(r->capability(n), 0) << n;
    // Clears the faults, so the same renderer, which has just failed, can succeed at the next
    // attempt.
    d3d9RestoreDefaults();
    // A later attempt starts afresh.
    EXPECT_TRUE(createDevice());
  }
}

TEST_F(DeviceCreationTest, SecondCreationResetsTheDeviceToTheNewSize) {
  ASSERT_TRUE(createDevice());
  // Kept to show that the second creation reuses the device object instead of making another.
  IDirect3DDevice9* const device = r->device;
  r->setPointLight(2, Vec3{1.0f, 0.0f, 0.0f}, 0.5f, 0.5f, 0.5f, 0.01f, 50.0f);
  r->enableLight(2);
  ASSERT_EQ(r->createFullscreenDevice(800, 600, 3), 1);
  EXPECT_EQ(r->device, device);
  D3DSURFACE_DESC desc{};
  r->backBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 800u);
  EXPECT_EQ(desc.Height, 600u);
  // Reset fails while default-pool resources are still held, so a usable device here means that
  // the targets and buffers were released before it and made again after.
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(r->offscreenTargetsEnabled, 1);
  ASSERT_NE(r->targetTextures[4], nullptr);
  // The light is set again, but creation cleared every enabled word first.
  BOOL enabled = TRUE;
  // The query succeeds only for a light the device knows. Reset discards the lights, so D3D_OK
  // shows that light 2 was handed over again.
  ASSERT_EQ(device->GetLightEnable(2, &enabled), D3D_OK);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(r->lights[2].enabled, 0);
}

}  // namespace
}  // namespace kro
