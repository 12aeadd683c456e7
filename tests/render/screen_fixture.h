// A Renderer on a device inside a begun scene over a cleared back buffer, for
// tests that judge screen drawing by the pixels it leaves.
#pragma once

#include "tests/render/textures/texture_fixture.h"

namespace kro {

class ScreenTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  }
  void TearDown() override {
    delete[] r->batchVertices;
    r->batchVertices = nullptr;
    for (DWORD stage = 0; stage < 4; ++stage) device->SetTexture(stage, nullptr);
    if (device->inScene) device->EndScene();
    RendererTest::TearDown();
  }
  // A back-buffer pixel as 0xRRGGBB.
  uint32_t pixel(UINT x, UINT y) const { return d3d9SurfacePixel(device->backBuffer, x, y) & 0xFFFFFF; }
};

}  // namespace kro
