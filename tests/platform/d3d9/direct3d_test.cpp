/*
 * Checks what the Direct3D object reports about its adapters and when it agrees to create a
 * device. Answers come from a shared adapter profile, and failures are switched on through shared
 * fault flags, so a test sets these first and then makes the calls that should show the effect.
 * One test reads the default profile, and another changes it and asks similar questions. The rest
 * create devices with good and bad parameters. Every object created is released with its final
 * count checked.
 */
#include "platform/d3d9/direct3d.h"

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

// Creates no device, unlike DeviceTest, because these tests make their own objects and expect some
// creations to fail. Restoring on both sides keeps profile and fault changes inside one test.
class Direct3DTest : public ::testing::Test {
 protected:
  void SetUp() override { d3d9RestoreDefaults(); }
  void TearDown() override { d3d9RestoreDefaults(); }
};

TEST_F(Direct3DTest, CreatesOnlyForSdkVersion31AndWhenNotFailed) {
  EXPECT_EQ(Direct3DCreate9(32), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
  // The fault flag makes creation fail even with the right version, and it stays set until
  // TearDown restores the defaults.
  d3d9Faults().createDirect3D = true;
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

TEST_F(Direct3DTest, DefaultProfileAnswers) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 7u);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 7u);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X1R5G5B5), 0u);
  D3DDISPLAYMODE mode{};
  // Mode indexes start at 0, so index 2 is the third of seven modes and 6 is the last. Index 7
  // below is one past the end and is refused.
  ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 2, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.Height, 768u);
  EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 7, &mode), D3DERR_INVALIDCALL);
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE), D3DERR_NOTAVAILABLE);
  // Windowed mode is stricter than full screen: X8R8G8B8, the current display format, passes both
  // ways, while R5G6B5 passes full screen and fails here.
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3DERR_NOTAVAILABLE);
  for (D3DFORMAT depth : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16}) {
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, depth), D3D_OK);
  }
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D15S1),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                   D3DFMT_A8R8G8B8),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                   D3DFMT_R8G8B8),
            D3DERR_NOTAVAILABLE);

  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureWidth, 2048u);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
  EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
  // Capability words are bit sets, so each operation is tested with its own mask and other bits
  // may be set freely.
  EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3, 0u);
  EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP, 0u);
  EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE2X, 0u);
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
  // Just the major version is compared for vertex shaders, while the pixel shader version above
  // must match exactly.
  EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 2);
  EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS, 0u);
  EXPECT_NE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED, 0u);
  EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
  EXPECT_EQ(caps.PixelShader1xMaxValue, 8.0f);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, ChangedProfileAnswers) {
  // This is a reference to the live profile, so the edits below take effect without being handed
  // to the Direct3D object.
  AdapterProfile& p = adapterProfile();
  p.adapterCount = 2;
  p.modes = {{800, 600, 60, D3DFMT_R5G6B5}};
  p.displayFormats = {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5};
  p.depthFormats = {D3DFMT_D16, D3DFMT_D15S1};
  p.renderTargetFormats = {D3DFMT_R8G8B8};
  p.caps.MaxSimultaneousTextures = 1;
  p.caps.TextureOpCaps &= ~D3DTEXOPCAPS_DOTPRODUCT3;
  p.caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
  p.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  EXPECT_EQ(d3d->GetAdapterCount(), 2u);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
  // Adapter 1 reports the same single mode, so the profile's mode list is not tied to adapter 0.
  EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_R5G6B5), 1u);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
  // X1R5G5B5 passes although no mode uses it: the check follows displayFormats, not the mode list.
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE), D3D_OK);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D24S8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D15S1), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                   D3DFMT_R8G8B8),
            D3D_OK);
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), D3D_OK);
  // The caps carry the device type that was asked for, while the other values come from the
  // changed profile.
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 1u);
  EXPECT_EQ(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3, 0u);
  // With adapterCount at 2 the valid indexes are 0 and 1, so 2 is refused.
  EXPECT_EQ(d3d->GetDeviceCaps(2, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, CreateDeviceChecksParamsAndInjectedFaults) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params = fullScreenParams(1000, 700);  // not a listed mode
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
            D3DERR_INVALIDCALL);
  params = fullScreenParams(800, 600);
  // The size is now a listed mode, so the refusal comes from the behaviour flags: 0 names no kind
  // of vertex processing.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device), D3DERR_INVALIDCALL);

  // This fault blocks hardware devices and stays set, yet the reference device below can still be
  // created.
  d3d9Faults().createHalDevice = true;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  // The reference device takes software vertex processing only.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
            D3D_OK);
  D3DCAPS9 caps{};
  device->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
  // The device holds the Direct3D object.
  EXPECT_EQ(d3d9RefCount(d3d), 2u);
  EXPECT_EQ(device->Release(), 0u);
  d3d9Faults().createRefDevice = true;
  // The same arguments succeeded above, so the new fault flag alone accounts for the failure.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, PresentationIntervalsAndWindowedMode) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  for (UINT interval : {D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_THREE,
                        D3DPRESENT_INTERVAL_IMMEDIATE}) {
    D3DPRESENT_PARAMETERS params = fullScreenParams();
    params.PresentationInterval = interval;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    // Each round releases its device before the next interval is tried, so no two devices exist
    // together.
    EXPECT_EQ(device->Release(), 0u);
  }
  // A windowed device may leave its size at 0 and its format unknown. No window is passed either,
  // and the back buffer comes out 1024 wide in X8R8G8B8, matching the default display format.
  D3DPRESENT_PARAMETERS params = fullScreenParams(0, 0);
  params.Windowed = TRUE;
  params.BackBufferFormat = D3DFMT_UNKNOWN;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
            D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(back->desc.Width, 1024u);
  EXPECT_EQ(back->desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
}  // namespace kro
