/*
 * Drives a device through loss and Reset and checks what survives. A lost device refuses Reset
 * until d3d9MakeDevicesResettable moves it on, and then Reset still fails while the test holds
 * default-pool objects or the back buffer. The other tests cover injected Reset errors, default
 * states and sizes after a Reset, and drawing while lost. They use the fixture's device and
 * params, and the device's own logs serve as evidence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

using DeviceLostTest = DeviceTest;

TEST_F(DeviceLostTest, LostThenNotResetThenResetAfterDefaultPoolIsReleased) {
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // A marker in the sixth pixel of the first row, so the pitch does not matter. It is read back
  // after the successful Reset to show that managed contents survive.
  static_cast<uint16_t*>(locked.pBits)[5] = 0xF81F;
  managed->UnlockRect(0);

  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                  nullptr),
            D3D_OK);
  IDirect3DVertexBuffer9* dynamic = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(240, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x142, D3DPOOL_DEFAULT, &dynamic,
                                       nullptr),
            D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  // Bound objects do not keep Reset from succeeding once the application let them go.
  IDirect3DSurface9* targetSurface = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(0, targetSurface), D3D_OK);
  ASSERT_EQ(device->SetTexture(1, target), D3D_OK);

  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  d3d9LoseDevices();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
  // Moves the device from lost to not reset. Before this call even Reset answers
  // D3DERR_DEVICELOST; after it, Reset is judged by what is still held.
  d3d9MakeDevicesResettable();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);  // everything still held
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);  // the target texture and the buffer
  // The surface shares its count with the texture it belongs to: one reference from CreateTexture
  // and one from GetSurfaceLevel, so this leaves 1 and the texture's own Release leaves 0. The
  // bindings to target 0 and stage 1 add nothing to these counts.
  EXPECT_EQ(targetSurface->Release(), 1u);
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);  // the buffer
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  const std::string targetRelease = "Release default #" + std::to_string(target->link.serial);
  const std::string bufferRelease = "Release default #" + std::to_string(dynamic->link.serial);
  EXPECT_EQ(dynamic->Release(), 0u);
  ASSERT_EQ(device->Reset(&params), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  // The call log: each Reset attempt and each default-pool object let go, in order.
  const std::vector<std::string> calls = {"Reset", "Reset", "Reset", targetRelease, "Reset", bufferRelease,
                                          "Reset"};
  // Refused attempts are logged too. The first three entries are the Reset while lost, the one
  // with everything held and the one after the back buffer was released.
  EXPECT_EQ(device->callLog, calls);

  // Reset restores defaults and the back buffer as target; managed textures keep their pixels.
  IDirect3DSurface9* current = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &current), D3D_OK);
  // A width of 1024 tells the back buffer from the 64-wide texture that was the target before
  // Reset.
  EXPECT_EQ(current->desc.Width, 1024u);
  EXPECT_EQ(current->Release(), 0u);
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(device->GetTexture(1, &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
  EXPECT_EQ(static_cast<uint16_t*>(locked.pBits)[5], 0xF81F);
  managed->UnlockRect(0);
  EXPECT_EQ(managed->Release(), 0u);
}

TEST_F(DeviceLostTest, InjectedResetErrorsLeaveTheDeviceResettable) {
  const HRESULT kCodes[] = {D3DERR_DRIVERINTERNALERROR, D3DERR_INVALIDCALL, D3DERR_OUTOFVIDEOMEMORY,
                            D3DERR_DEVICELOST};
  for (HRESULT code : kCodes) {
    d3d9LoseDevices();
    d3d9MakeDevicesResettable();
    d3d9Faults().resetResult = code;
    // One failure is armed, so the first Reset returns the code and the second goes through with
    // no further setup. Even an injected D3DERR_DEVICELOST leaves the device at
    // D3DERR_DEVICENOTRESET.
    d3d9Faults().resetFailures = 1;
    EXPECT_EQ(device->Reset(&params), code);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  }
}

TEST_F(DeviceLostTest, ResetRestoresDefaultStatesAndTakesANewSize) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  D3DPRESENT_PARAMETERS smaller = fullScreenParams(640, 480);
  // Reset is also allowed on a device that was never lost, and it takes the new size from the
  // parameters.
  ASSERT_EQ(device->Reset(&smaller), D3D_OK);
  DWORD value = 0;
  device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
  D3DVIEWPORT9 viewport{};
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 640u);
  EXPECT_EQ(viewport.Height, 480u);
  // Full screen needs a size from the adapter's mode list, and 1000 x 700 is not in it.
  D3DPRESENT_PARAMETERS unlisted = fullScreenParams(1000, 700);
  EXPECT_EQ(device->Reset(&unlisted), D3DERR_INVALIDCALL);
}

TEST_F(DeviceLostTest, DrawsWhileLostSucceedWithoutRecording) {
  d3d9LoseDevices();
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  device->SetFVF(0x44);
  const float quad[4][5] = {};
  // Two triangles in a fan read four vertices, each five 4-byte floats, which gives the stride of
  // 20. The call reports success although the draw log stays empty.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 20), D3D_OK);
  EXPECT_TRUE(device->drawLog.empty());
  EXPECT_EQ(device->EndScene(), D3D_OK);
}

}  // namespace
}  // namespace kro
