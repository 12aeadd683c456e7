// The four-texture combine pass: the one-pass pixel shader (assembled once,
// four stages sampling the four corner rectangles, stages 1 to 3 disabled
// afterwards) and the four blended quads without ps.1.4, both checked by the
// pixels they leave.
#include <gtest/gtest.h>

#include <vector>

#include "tests/render/screen_fixture.h"

namespace kro {
namespace {

constexpr int32_t kSource = 7;

class FourTextureQuadTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    capPixelShader14 = 1;
  }
  void TearDown() override {
    capPixelShader14 = 0;
    if (r->combineShader != nullptr) r->combineShader->Release();
    r->combineShader = nullptr;
    ScreenTest::TearDown();
  }

  // A 2 x 2 source of four colours (0xRRGGBB): top left, top right, bottom
  // left, bottom right; bound on stage 0 like a scene binds its target.
  void bindQuadrants(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
    const uint32_t colours[4] = {tl, tr, bl, br};
    const std::vector<uint8_t> picture =
        rgbaPicture(2, 2, [&](int32_t x, int32_t y) { return (colours[y * 2 + x] << 8) | 0xFFu; });
    r->textures->createTexture(kSource, 2, 2, picture.data(), 2, 2, 0);
    r->setTexture(kSource);
  }
  void expectEverywhere(UINT x0, UINT y0, UINT size, uint32_t colour) const {
    for (UINT y = y0; y < y0 + size; y += 5) {
      for (UINT x = x0; x < x0 + size; x += 5) ASSERT_EQ(pixel(x, y), colour) << x << "," << y;
    }
  }
};

TEST_F(FourTextureQuadTest, ShiftZeroSamplesOneTexelFourTimes) {
  bindQuadrants(0x201008, 0x201008, 0x201008, 0x201008);
  r->drawFourTextureQuad(10, 20, 64, 32, 0.0f, 1.0f, 1.0f, 0.5f, 1.0f);
  ASSERT_EQ(device->drawLog.size(), 1u);
  const DrawRecord& draw = device->drawLog.back();
  EXPECT_EQ(draw.kind, DrawRecord::kPrimitiveUP);
  EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(draw.primitiveCount, 2u);
  EXPECT_EQ(draw.fvf, 0x444u);
  EXPECT_EQ(draw.stride, 52u);
  EXPECT_NE(draw.pixelShader, 0u);
  for (int stage = 1; stage < 4; ++stage) EXPECT_EQ(draw.textures[stage], draw.textures[0]) << stage;
  // 4 x texel x colour; blue is weighted by 127/255.
  EXPECT_EQ(pixel(10, 20), 0x804010u);
  EXPECT_EQ(pixel(73, 51), 0x804010u);
  EXPECT_EQ(pixel(74, 30), 0u);
  EXPECT_EQ(pixel(30, 52), 0u);
}

TEST_F(FourTextureQuadTest, HalfShiftSumsTheFourQuadrants) {
  bindQuadrants(0x400000, 0x004000, 0x000040, 0x101010);
  r->drawFourTextureQuad(0, 0, 64, 64, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f);
  // Each stage samples one quadrant only, so every pixel holds the sum.
  expectEverywhere(0, 0, 64, 0x505050);
}

TEST_F(FourTextureQuadTest, ShaderIsMadeOnceAndTheStagesAreLeftAsFound) {
  bindQuadrants(0x101010, 0x101010, 0x101010, 0x101010);
  IDirect3DTexture9* const source = r->textures->entry(kSource)->texture;
  const ULONG references = d3d9RefCount(source);
  r->drawFourTextureQuad(0, 0, 8, 8, 0.25f, 1, 1, 1, 1);
  IDirect3DPixelShader9* const shader = r->combineShader;
  ASSERT_NE(shader, nullptr);
  r->drawFourTextureQuad(0, 0, 8, 8, 0.5f, 1, 1, 1, 1);
  EXPECT_EQ(r->combineShader, shader);
  EXPECT_EQ(device->drawLog.size(), 2u);
  EXPECT_EQ(device->drawLog[1].pixelShader, device->drawLog[0].pixelShader);

  EXPECT_EQ(d3d9RefCount(source), references);
  EXPECT_EQ(r->borrowedTextures[0], nullptr);
  IDirect3DBaseTexture9* bound = nullptr;
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, source);
  if (bound != nullptr) bound->Release();
  for (DWORD stage = 1; stage < 4; ++stage) {
    device->GetTexture(stage, &bound);
    EXPECT_EQ(bound, nullptr) << stage;
    DWORD op = 0;
    device->GetTextureStageState(stage, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_DISABLE)) << stage;
    device->GetTextureStageState(stage, D3DTSS_ALPHAOP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_DISABLE)) << stage;
  }
  IDirect3DPixelShader9* current = shader;
  device->GetPixelShader(&current);
  EXPECT_EQ(current, nullptr);
}

TEST_F(FourTextureQuadTest, WithoutPixelShadersFourAddedQuadsGiveTheSamePicture) {
  capPixelShader14 = 0;
  bindQuadrants(0x400000, 0x004000, 0x000040, 0x101010);
  r->setState(6, 18);  // additive, as the scenes draw their blur
  r->drawFourTextureQuad(0, 0, 64, 64, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(r->combineShader, nullptr);
  ASSERT_EQ(device->drawLog.size(), 4u);
  for (const DrawRecord& draw : device->drawLog) {
    EXPECT_EQ(draw.fvf, 0x144u);
    EXPECT_EQ(draw.pixelShader, 0u);
  }
  expectEverywhere(0, 0, 64, 0x505050);
}

}  // namespace
}  // namespace kro
