// The built-in scene of builtins_fixture.h with the global renderer on a
// device inside a begun scene, and textFont given that renderer and one white
// glyph: 'A', 10 pixels wide, 12 high, so drawn text shows where it went.
#pragma once

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "render/font.h"
#include "render/renderer.h"
#include "tests/platform/d3d9/device_fixture.h"
#include "tests/render/textures/texture_fixture.h"
#include "tests/script/builtins/builtins_fixture.h"

namespace kro {

class ScreenBuiltinsTest : public BuiltinsTest {
 protected:
  static constexpr int32_t kFontTexture = 5;
  static constexpr int32_t kGlyphWidth = 10;
  static constexpr int32_t kGlyphHeight = 12;

  void SetUp() override {
    BuiltinsTest::SetUp();
    d3d9RestoreDefaults();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params = fullScreenParams();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    renderer.device = device;
    renderer.displayWidth = 1024;
    renderer.displayHeight = 768;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    clearScreen();
    savedFont = textFont;
    textFont.renderer = &renderer;
    textFont.lineHeight = kGlyphHeight;
    textFont.spacing = 0.0f;
    textFont.spaceWidth = 4.0f;
    textFont.referenceScale = 1.0f;
    textFont.charMap[uint8_t{'A'}] = 1;
    textFont.glyphs[1] = {kGlyphWidth, 0, 0, kFontTexture, 0};
    const std::vector<uint8_t> white = rgbaPicture(256, 256, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    renderer.createTexture(kFontTexture, 256, 256, white.data(), 256, 256, 0);
  }

  void TearDown() override {
    textFont = savedFont;
    renderer.freeAllTextures();
    for (DWORD stage = 0; stage < 4; ++stage) device->SetTexture(stage, nullptr);
    renderer.currentTexture[0] = renderer.currentTexture[1] = kNoTexture;
    if (device->inScene) device->EndScene();
    renderer.device = nullptr;
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    d3d9RestoreDefaults();
    BuiltinsTest::TearDown();
  }

  void clearScreen() { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }
  // A back-buffer pixel as 0xRRGGBB.
  uint32_t pixel(int32_t x, int32_t y) const {
    return d3d9SurfacePixel(device->backBuffer, static_cast<UINT>(x), static_cast<UINT>(y)) & 0xFFFFFF;
  }
  // Top-left corner of what was drawn: the first lit row, then its first lit column; -1, -1 when nothing.
  void litCorner(int32_t* x, int32_t* y) const {
    *x = *y = -1;
    for (int32_t row = 0; row < 768 && *y < 0; ++row) {
      for (int32_t col = 0; col < 1024; ++col) {
        if (pixel(col, row) != 0) {
          *x = col;
          *y = row;
          break;
        }
      }
    }
  }
  // The device's render state as it stands now.
  DWORD deviceState(D3DRENDERSTATETYPE state) const {
    DWORD value = 0;
    device->GetRenderState(state, &value);
    return value;
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  Font savedFont{};
};

}  // namespace kro
