// A show-like Renderer inside a begun scene with identity transforms and no
// culling, and containers holding one triangle over the screen's centre, for
// the tests of the container draw.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/render/render_fixture.h"

namespace kro {

// Two passes, so the stencil switch shows on the first and the last.
constexpr const char* kTwoPasses =
    "[DEFINES]\nTEXTURE Tex;\n[TECHNIQUE]\n[PASS0]\n[POSITION]\noPos=iPos;\n[PASS1]\n[POSITION]\noPos=iPos;\n";

class ContainerDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    createDeviceInScene();
  }
  // The device made under the adapter profile in force, identity transforms,
  // no culling, the scene begun: tests that change the profile call it
  // after RenderTest::SetUp.
  void createDeviceInScene() {
    ASSERT_TRUE(createDevice());
    device = r->device;
    D3DXMATRIX identity{};
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    r->beginFrame();
  }
  void TearDown() override {
    for (VertexBufferContainer& c : containers) c.destroy();
    if (device->inScene) device->EndScene();
    RenderTest::TearDown();
  }

  // A container of the flags with a triangle covering the screen's centre,
  // in clip space, every vertex of the colour given; index k names vertex
  // k modulo the vertex count.
  VertexBufferContainer& makeContainer(uint32_t flags, int32_t vertexCount = 3, int32_t indexCount = 3,
                                       int32_t extraCount = 0, uint32_t colour = 0xFFFF0000u) {
    VertexBufferContainer& c = containers[used++];
    c.flags = flags;
    c.bindRenderer(r.get());
    c.create(vertexCount, indexCount, extraCount);
    EXPECT_NE(c.vertexBuffer, nullptr);
    const float corners[3][3] = {{-0.5f, -0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    void* data = nullptr;
    c.vertexBuffer->Lock(0, 0, &data, 0);
    uint8_t* const bytes = static_cast<uint8_t*>(data);
    const size_t colourAt = c.formatCode == 9 ? 24 : 12;
    for (int32_t i = 0; i < vertexCount; ++i) {
      std::memcpy(bytes + static_cast<size_t>(i) * c.stride, corners[i % 3], sizeof(corners[0]));
      if (c.formatCode != 5) std::memcpy(bytes + static_cast<size_t>(i) * c.stride + colourAt, &colour, 4);
    }
    c.vertexBuffer->Unlock();
    c.indexBuffer->Lock(0, 0, &data, 0);
    uint16_t* const indices = static_cast<uint16_t*>(data);
    for (int32_t k = 0; k < indexCount; ++k) indices[k] = static_cast<uint16_t>(k % vertexCount);
    c.indexBuffer->Unlock();
    return c;
  }

  void draw(VertexBufferContainer& c) {
    r->currentContainer = &c;
    r->renderWithMaterial();
  }

  // A white 16 x 16 texture under id.
  void makeWhiteTexture(int32_t id) {
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    r->createTexture(id, 16, 16, pixels.data(), 16, 16, 0);
  }

  DWORD stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) { return device->state.stageStates[stage][type]; }
  uint32_t pixel(UINT x, UINT y) { return d3d9SurfacePixel(device->backBuffer, x, y) & 0xFFFFFF; }

  IDirect3DDevice9* device = nullptr;
  VertexBufferContainer containers[32];
  int used = 0;
};

}  // namespace kro
