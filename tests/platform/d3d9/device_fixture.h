// A device as the renderer creates it: full screen 1024 x 768 X8R8G8B8, one
// back buffer, automatic D24S8 depth-stencil, lockable back buffer.
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/testing.h"

namespace kro {

// Fills in full-screen present parameters and gives each test a Direct3D object and a hardware
// device made from them. SetUp creates the object, then the device; TearDown releases them in
// reverse and expects both counts to reach 0, so a test must drop extra references it takes on
// either. The defaults are restored on both sides, keeping changed settings away from the next
// test.
inline D3DPRESENT_PARAMETERS fullScreenParams(UINT width = 1024, UINT height = 768) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.Windowed = FALSE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  return p;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d9RestoreDefaults();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    params = fullScreenParams();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &params, &device),
              D3D_OK);
  }
  // gtest runs this even after an ASSERT in SetUp failed, so either pointer may still be null
  // here.
  void TearDown() override {
    if (device != nullptr) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d != nullptr) {
      EXPECT_EQ(d3d->Release(), 0u);
    }
    d3d9RestoreDefaults();
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

}  // namespace kro
