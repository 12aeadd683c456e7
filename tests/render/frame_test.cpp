// The Renderer's frame operations on a device: viewport and screen matrix,
// clearing, presenting, the matrices sent to the device, ambient packing, the
// size of the current target, and every call being harmless without a device.
#include <gtest/gtest.h>

#include <memory>

#include "render/renderer.h"
#include "tests/render/renderer_on_device.h"

namespace kro {
namespace {

// The helpers ask the device for its present state, so the tests can compare what was sent with
// what the renderer keeps in its own fields. The two differ on purpose for the world and view
// matrices.
class FrameTest : public RendererOnDevice {
 protected:
  DWORD renderState(D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    device->GetRenderState(state, &value);
    return value;
  }
  DWORD stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD value = 0;
    device->GetTextureStageState(stage, type, &value);
    return value;
  }
  D3DMATRIX transform(D3DTRANSFORMSTATETYPE type) {
    D3DMATRIX m{};
    device->GetTransform(type, &m);
    return m;
  }

};

// Matrices are 16 floats row by row, with the translation in elements 12 to 14.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(FrameTest, AmbientPacksChannelsAndWrapsAboveOne) {
  struct Case {
    float r, g, b;
    DWORD packed;
  };
  const Case kCases[] = {
      {1.0f, 0.5f, 0.0f, 0x00FF7F00u},
      {1.5f, 0.0f, 1.0f, 0x007E00FFu},  // 382 keeps its low byte, 126
      {-0.5f, 0.0f, 0.0f, 0x00810000u}, // -127 wraps to 0x81
  };
  // Each channel is multiplied by 255, cut towards zero and reduced to its low byte: 0.5 gives
  // 127.5, then 127, or 0x7F. Values are not clamped, and ambient keeps the floats as given.
  for (const Case& c : kCases) {
    r->setAmbient(c.r, c.g, c.b);
    EXPECT_EQ(renderState(D3DRS_AMBIENT), c.packed);
    EXPECT_EQ(r->ambient[0], c.r);
    EXPECT_EQ(r->ambient[1], c.g);
    EXPECT_EQ(r->ambient[2], c.b);
  }
}

TEST_F(FrameTest, WorldMatrixIsSentTimesTheBaseAndKeptAsGiven) {
  float base[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  r->setWorldBaseMatrix(base);
  float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
  // With the identity as world matrix, the device receives the base alone, here a move by (5, 6,
  // 7).
  r->setWorldMatrix(kIdentity);
  D3DMATRIX sent = transform(D3DTS_WORLD);
  EXPECT_EQ(sent.m[3][0], 5.0f);
  EXPECT_EQ(sent.m[3][1], 6.0f);
  EXPECT_EQ(sent.m[3][2], 7.0f);
  // The base must not leak into the kept matrix, or setting that matrix again would apply the base
  // twice.
  EXPECT_EQ(r->worldMatrix.m[3][0], 0.0f);
  r->setWorldMatrix(scale);
  sent = transform(D3DTS_WORLD);
  // Row vectors: the given matrix first, then the base.
  EXPECT_EQ(sent.m[0][0], 2.0f);
  // The matrix's own shift of 1 plus the base's 5. In the opposite order the scale would double
  // the base's shift, giving 5 x 2 + 1 = 11.
  EXPECT_EQ(sent.m[3][0], 6.0f);
  EXPECT_EQ(sent.m[3][1], 6.0f);
  EXPECT_EQ(r->worldMatrix.m[3][0], 1.0f);
}

TEST_F(FrameTest, ViewMatrixIsSentWithItsSecondColumnNegated) {
  // The twelve values of the first three columns all differ, so a transposed or misplaced element
  // shows up.
  float view[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  r->setViewMatrix(view);
  const D3DMATRIX sent = transform(D3DTS_VIEW);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      const float given = view[row * 4 + col];
      // With row vectors the second column yields y, so the device sees view space with y flipped
      // while viewMatrix stays unflipped.
      EXPECT_EQ(sent.m[row][col], col == 1 ? -given : given) << row << "," << col;
      EXPECT_EQ(r->viewMatrix.m[row][col], given);
    }
  }
  r->setViewMatrix(kIdentity);
  EXPECT_EQ(transform(D3DTS_VIEW).m[1][1], -1.0f);
  EXPECT_EQ(r->viewMatrix.m[1][1], 1.0f);
}

TEST_F(FrameTest, ResetViewportCoversTheBackBufferAndBuildsTheScreenMatrix) {
  // Odd sizes make the rounding visible: 1023 / 2 gives 511 and 767 / 2 gives 383.
  r->displayWidth = 1023;
  r->displayHeight = 767;
  r->resetViewport();
  EXPECT_EQ(r->viewport.Width, 1023u);
  EXPECT_EQ(r->viewport.Height, 767u);
  EXPECT_EQ(r->viewport.MinZ, 0.0f);
  EXPECT_EQ(r->viewport.MaxZ, 1.0f);
  // Integer halves, rounded down.
  EXPECT_EQ(r->screenMatrix.m[0][0], 511.0f);
  EXPECT_EQ(r->screenMatrix.m[1][1], 383.0f);
  EXPECT_EQ(r->screenMatrix.m[2][2], 1.0f);
  // A row vector's x becomes 511x + 511, so -1 lands on 0 and 1 on 1022. The y scale is positive
  // too, so this matrix does not flip y.
  EXPECT_EQ(r->screenMatrix.m[3][0], 511.0f);
  EXPECT_EQ(r->screenMatrix.m[3][1], 383.0f);
  EXPECT_EQ(r->screenMatrix.m[3][2], 0.0f);
  EXPECT_EQ(r->screenMatrix.m[3][3], 1.0f);
  D3DVIEWPORT9 onDevice{};
  device->GetViewport(&onDevice);
  EXPECT_EQ(onDevice.Width, 1023u);
}

TEST_F(FrameTest, BeginFrameClearsAndSetsTheDefaultStages) {
  // Colour, depth and stencil start from values that beginFrame would not leave, so each clear
  // that happens, or is held back, can be seen.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF, 0.5f, 7);
  r->beginFrame();
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
  // The mask drops the top byte, leaving only the colour channels to be compared.
  EXPECT_EQ(d3d9SurfacePixel(target, 3, 4) & 0x00FFFFFFu, 0u);
  EXPECT_EQ(d3d9SurfaceDepth(depth, 3, 4), 1.0f);
  // Without a stencil buffer in use the stencil keeps its value.
  EXPECT_EQ(d3d9SurfaceStencil(depth, 3, 4), 7u);
  r->stencilEnabled = 1;
  r->beginFrame();
  EXPECT_EQ(d3d9SurfaceStencil(depth, 3, 4), 0u);
  // Both getters added a reference to the surface they returned, which has to be given back.
  depth->Release();
  target->Release();

  // Stage 0 multiplies the texture by the diffuse colour, for colour and alpha alike. Stage 1 is
  // disabled, which ends the texture cascade, though its arguments are still set.
  EXPECT_EQ(stageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(stageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(stageState(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
  EXPECT_EQ(stageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(stageState(0, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
  EXPECT_EQ(stageState(0, D3DTSS_ALPHAARG2), D3DTA_DIFFUSE);
  EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(stageState(1, D3DTSS_COLORARG2), D3DTA_CURRENT);
  EXPECT_EQ(stageState(1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(stageState(1, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
  // beginFrame clears and sets states but does not call BeginScene itself.
  EXPECT_EQ(device->beginSceneCount, 0);
}

TEST_F(FrameTest, ClearStencilOnlyWithAStencilBuffer) {
  // Counting from here keeps clears made during the set-up out of the result.
  const int before = device->clearCount;
  r->clearStencil();
  EXPECT_EQ(device->clearCount, before);
  r->stencilEnabled = 1;
  r->clearStencil();
  EXPECT_EQ(device->clearCount, before + 1);
}

TEST_F(FrameTest, PresentShowsTheBackBuffer) {
  EXPECT_EQ(r->present(), D3D_OK);
  EXPECT_EQ(device->presentCount, 1);
}

TEST_F(FrameTest, TargetSizeFollowsTheCurrentTarget) {
  EXPECT_EQ(r->targetWidth(), 1024);
  EXPECT_EQ(r->targetHeight(), 768);
  r->targetSize[0] = 512;
  r->targetSize[9] = 64;
  // Off-screen codes start at 38 and index targetSize by code - 38, so 38 reads entry 0 and 47
  // entry 9. The one stored size serves as both width and height.
  r->currentTarget = 38;
  EXPECT_EQ(r->targetWidth(), 512);
  EXPECT_EQ(r->targetHeight(), 512);
  r->currentTarget = 47;
  EXPECT_EQ(r->targetWidth(), 64);
  EXPECT_EQ(r->targetHeight(), 64);
  // Code 14 stays recorded for off-screen target 0.
  r->currentTarget = 14;
  EXPECT_EQ(r->targetWidth(), 512);
  EXPECT_EQ(r->targetHeight(), 512);
}

// The tests compare only the address of this function; its result plays no part.
int32_t callbackA(int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }

// A callback index is stored one slot higher, -1 in slot 0 and 5 in slot 6. The indices 6 and -2
// fall outside and are ignored, and a null callback empties its slot.
TEST_F(FrameTest, GroupCallbacksFillSlotsMinusOneToFive) {
  r->setGroupCallback(-1, callbackA);
  r->setGroupCallback(5, callbackA);
  r->setGroupCallback(6, callbackA);
  r->setGroupCallback(-2, callbackA);
  EXPECT_EQ(r->groupCallbacks[0], callbackA);
  EXPECT_EQ(r->groupCallbacks[6], callbackA);
  for (int k = 1; k < 6; ++k) EXPECT_EQ(r->groupCallbacks[k], nullptr);
  r->setGroupCallback(-1, nullptr);
  EXPECT_EQ(r->groupCallbacks[0], nullptr);
}

TEST(FrameWithoutDevice, EveryCallIsHarmlessAndStoresWhatItCan) {
  const auto r = std::make_unique<Renderer>();
  r->resetViewport();
  r->beginFrame();
  r->stencilEnabled = 1;
  r->clearStencil();
  // Without a device nothing can be shown, so present must report a failure instead of D3D_OK.
  EXPECT_NE(r->present(), D3D_OK);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
  r->setWorldBaseMatrix(m);
  r->setWorldMatrix(m);
  r->setViewMatrix(m);
  r->setAmbient(0.25f, 0.5f, 1.0f);
  r->setPointLight(2, Vec3(1, 2, 3), 1, 1, 1, 0.5f, 100);
  r->setDirectionalLight(3, Vec3(0, 0, 2), 1, 0, 0);
  r->enableLight(2);
  r->disableLight(3);
  // The shift stays 3, not 6, although the base moves by 3 as well: the product is meant for the
  // device alone.
  EXPECT_EQ(r->worldMatrix.m[3][0], 3.0f);
  EXPECT_EQ(r->viewMatrix.m[3][0], 3.0f);
  EXPECT_EQ(r->worldBaseMatrix.m[3][0], 3.0f);
  EXPECT_EQ(r->ambient[1], 0.5f);
  EXPECT_EQ(r->lights[2].enabled, 1);
  EXPECT_EQ(r->lights[3].position.z, 1.0f);
  // Light 3 is nearer, at distance 1 against about 3.7 for light 2, but it was never enabled. The
  // search therefore works from the table without a device.
  EXPECT_EQ(nearestLight(*r, 0, 0, 0), 2);
  EXPECT_EQ(r->targetWidth(), 1024);
}

}  // namespace
}  // namespace kro
