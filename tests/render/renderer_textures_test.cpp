// Textures through the Renderer: the "X", "Y" and "D" rules, binding with the
// "PC" mip filter, off-screen targets as textures, normal maps, the camera
// projection, and a Renderer without a device staying harmless.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/d3dx9/d3dx_math.h"
#include "tests/render/textures/texture_fixture.h"

namespace kro {
namespace {

using RendererTexturesTest = RendererTest;

// Asks the device itself instead of trusting the renderer's own records. The value starts at 0, so
// a call that wrote nothing would read as 0, which is also D3DTEXF_NONE.
DWORD sampler(IDirect3DDevice9* device, DWORD stage, D3DSAMPLERSTATETYPE type) {
  DWORD value = 0;
  device->GetSamplerState(stage, type, &value);
  return value;
}

TEST_F(RendererTexturesTest, CreationFollowsTheXYAndDSettings) {
  const std::vector<uint8_t> picture = rgbaPicture(512, 128, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  // "D" 256 (its default before a device sets it) lowers 512 to 256.
  r->createTexture(5, 512, 128, picture.data(), 512, 128, kTextureAlpha);
  const TextureEntry* e = r->textures->entry(5);
  ASSERT_NE(e, nullptr);
  // The limit works on each side separately: 512 drops to 256 while 128, already below it, stays,
  // so the proportions may change.
  EXPECT_EQ(e->width, 256);
  EXPECT_EQ(e->height, 128);
  EXPECT_EQ(e->format, kFormatA8R8G8B8);
  EXPECT_EQ(e->texture->GetLevelCount(), 1u);  // "X" 0: no chain
  EXPECT_EQ(e->clamp, 0);                      // "Y" 0: wrapped

  // Each row moves one setting away from 0, 0, 256. The last shows that "D" is only an upper
  // limit: 2048 leaves a width of 512 alone.
  const struct {
    const char* what;
    int32_t x, y, d;
    bool mips, clamp;
    int32_t width;
  } kCases[] = {
      {"X on", 1, 0, 256, true, false, 256},
      {"Y on", 0, 1, 256, false, true, 256},
      {"D 64", 0, 0, 64, false, false, 64},
      {"D 2048", 0, 0, 2048, false, false, 512},
  };
  // All three settings are rewritten in every round, so nothing carries over from the previous
  // row. Id 6 is reused, so each round after the first also replaces an existing texture.
  for (const auto& c : kCases) {
    *r->settingRef("X") = c.x;
    *r->settingRef("Y") = c.y;
    *r->settingRef("D") = c.d;
    // Flags are 0 here, so a mip chain or clamping can come only from the settings.
    r->createTexture(6, 512, 128, picture.data(), 512, 128, 0);
    const TextureEntry* t = r->textures->entry(6);
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(t->hasMips, c.mips ? 1 : 0) << c.what;
    EXPECT_EQ(t->clamp, c.clamp ? 1 : 0) << c.what;
    EXPECT_EQ(t->width, c.width) << c.what;
  }
  // A square texture from a square picture, under the same rules.
  r->createSquareTexture(7, 4096, picture.data(), 128, 0, picture.size());
  // The last row of the table left "D" at 2048, which is what lowers the requested 4096.
  EXPECT_EQ(r->textures->entry(7)->width, 2048);
  EXPECT_EQ(r->textures->entry(7)->height, 2048);
  // Refusals reach the manager: a short source, an id out of range.
  r->createTexture(8, 16, 16, picture.data(), 512, 512, 0, picture.size());
  r->createTexture(4000, 16, 16, picture.data(), 16, 16, 0);
  // Id 8 claimed a 512 x 512 source, 1,048,576 bytes at four per pixel, but the size passed was
  // that of a 512 x 128 picture, 262,144 bytes. For id 4000 it is enough that the call returns.
  EXPECT_FALSE(r->textures->hasTexture(8));
}

TEST_F(RendererTexturesTest, BindingSetsAddressingAndTheMipFilter) {
  const std::vector<uint8_t> picture = rgbaPicture(4, 4, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  r->textures->createTexture(1, 4, 4, picture.data(), 4, 4, kTextureClamp | kTextureMips);
  r->textures->createTexture(2, 4, 4, picture.data(), 4, 4, 0);
  // Linear mip filtering needs both a chain in the texture and "PC" on. The order matters: row two
  // must undo the LINEAR left by row one, and row three the CLAMP, so binding has to write these
  // states each time.
  const struct {
    int32_t id;
    int32_t pc;
    DWORD address, mip;
  } kCases[] = {
      {1, 1, D3DTADDRESS_CLAMP, D3DTEXF_LINEAR},
      {1, 0, D3DTADDRESS_CLAMP, D3DTEXF_NONE},
      {2, 1, D3DTADDRESS_WRAP, D3DTEXF_NONE},
  };
  for (const auto& c : kCases) {
    *r->settingRef("PC") = c.pc;
    for (DWORD stage = 0; stage < 2; ++stage) {
      stage == 0 ? r->setTexture(c.id) : r->setTexture2(c.id);
      // Read from the device's state directly, because GetTexture would add a reference that the
      // test must then release.
      IDirect3DTexture9* const bound = device->state.textures[stage];
      EXPECT_EQ(bound, r->textures->entry(c.id)->texture) << c.id << " stage " << stage;
      EXPECT_EQ(sampler(device, stage, D3DSAMP_ADDRESSU), c.address);
      EXPECT_EQ(sampler(device, stage, D3DSAMP_ADDRESSV), c.address);
      EXPECT_EQ(sampler(device, stage, D3DSAMP_MIPFILTER), c.mip) << c.id << " PC " << c.pc;
      EXPECT_EQ(r->currentTexture[stage], c.id);
    }
  }
  // An id without a texture empties the stage and is still recorded.
  r->setTexture(12);
  EXPECT_EQ(device->state.textures[0], nullptr);
  EXPECT_EQ(r->currentTexture[0], 12);
}

TEST_F(RendererTexturesTest, OffscreenTargetsBindAsTexturesClampedAndLinear) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                  nullptr),
            D3D_OK);
  // Slot 1 is the one that id -2 selects below. The test keeps its own reference and gives it up
  // at the end.
  r->targetTextures[1] = target;
  // Set to linear beforehand, so the NONE expected below can come only from the bind.
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  r->setTexture(-2);
  EXPECT_EQ(device->state.textures[0], target);
  EXPECT_EQ(sampler(device, 0, D3DSAMP_ADDRESSU), DWORD{D3DTADDRESS_CLAMP});
  EXPECT_EQ(sampler(device, 0, D3DSAMP_ADDRESSV), DWORD{D3DTADDRESS_CLAMP});
  EXPECT_EQ(sampler(device, 0, D3DSAMP_MIPFILTER), DWORD{D3DTEXF_NONE});
  EXPECT_EQ(sampler(device, 0, D3DSAMP_MAGFILTER), DWORD{D3DTEXF_LINEAR});
  EXPECT_EQ(sampler(device, 0, D3DSAMP_MINFILTER), DWORD{D3DTEXF_LINEAR});
  EXPECT_EQ(r->currentTexture[0], -2);
  // Below -10 there is no target: nothing is bound.
  r->setTexture(-11);
  EXPECT_EQ(device->state.textures[0], nullptr);
  // The slot is cleared before the release, so the renderer isn't left pointing at a texture that
  // may be gone.
  r->targetTextures[1] = nullptr;
  target->Release();
}

TEST_F(RendererTexturesTest, NormalMapsFromHeightMaps) {
  // Constant heights: every normal is (0, 0, 1).
  const std::vector<uint8_t> flat(4 * 2, 77);
  r->createNormalMap(3, flat.data(), 4, 2, 2.0f);
  const TextureEntry* e = r->textures->entry(3);
  ASSERT_NE(e, nullptr);
  // Each component is stored as n * 127 + 128: 0 gives 0x80 and 1 gives 0xFF, hence 0xFF8080FF
  // with full alpha.
  for (UINT y = 0; y < 2; ++y) {
    for (UINT x = 0; x < 4; ++x) EXPECT_EQ(texel(e->texture, 0, x, y), 0xFF8080FFu);
  }
  // One row rising by 255 per column: the last column compares with the first
  // and so slopes the other way.
  const uint8_t ramp[3] = {0, 255, 255};
  // Differences to the next column are 255, 0 and, wrapping round, -255, so x slopes are 1, 0 and
  // -1. The single row has no y slope, which keeps green at 0x80.
  r->createNormalMap(4, ramp, 3, 1, 1.0f);
  e = r->textures->entry(4);
  const float n = 1.0f / std::sqrt(2.0f);  // normalize (1, 0, 1)
  // n is about 0.7071, so n * 127 + 128 is 217.8, cut to 0xD9, and the negative side is 38.2, cut
  // to 0x26. The texels are 0xFFD980D9 and 0xFF2680D9.
  const uint32_t expectFirst = 0xFF000000u | uint32_t(int(n * 127 + 128)) << 16 | 0x80u << 8 |
                               uint32_t(int(n * 127 + 128));
  const uint32_t expectLast = 0xFF000000u | uint32_t(int(-n * 127 + 128)) << 16 | 0x80u << 8 |
                              uint32_t(int(n * 127 + 128));
  EXPECT_EQ(texel(e->texture, 0, 0, 0), expectFirst);
  EXPECT_EQ(texel(e->texture, 0, 1, 0), 0xFF8080FFu);
  EXPECT_EQ(texel(e->texture, 0, 2, 0), expectLast);
}

TEST_F(RendererTexturesTest, CameraProjectionFromFocalLengthAndAspect) {
  const struct {
    const char* what;
    int32_t target;
    int32_t m;
    float aspect;
  } kCases[] = {
      {"back buffer", 13, 0, 1024.0f / 768.0f},
      {"target, M 0", 38, 0, 1.0f},
      {"target, M 1", 40, 1, 1024.0f / 768.0f},
  };
  for (const auto& c : kCases) {
    D3DXMATRIX moved{};
    D3DXMatrixIdentity(&moved);
    // An x translation makes the matrices differ from identity, so the reset is visible
    // afterwards.
    moved.m[3][0] = 5.0f;
    device->SetTransform(D3DTS_WORLD, &moved);
    device->SetTransform(D3DTS_VIEW, &moved);
    r->currentTarget = c.target;
    *r->settingRef("M") = c.m;
    r->resetCamera();
    const float fovY = 2.0f * std::atan(0.5f);
    EXPECT_NEAR(fovY, 0.9273f, 1e-4f);
    D3DXMATRIX expected{};
    D3DXMatrixPerspectiveFovLH(&expected, fovY, c.aspect, 0.1f, 3000.0f);
    D3DMATRIX sent{};
    device->GetTransform(D3DTS_PROJECTION, &sent);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        // Compared without tolerance, both in the renderer's copy and in what the device received,
        // so the two can't drift apart.
        EXPECT_EQ(r->projectionMatrix.m[i][j], expected.m[i][j]) << c.what << " " << i << j;
        EXPECT_EQ(sent.m[i][j], expected.m[i][j]) << c.what;
      }
    }
    for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW}) {
      D3DMATRIX reset{};
      device->GetTransform(type, &reset);
      EXPECT_EQ(reset.m[3][0], 0.0f) << c.what;
      EXPECT_EQ(reset.m[0][0], 1.0f) << c.what;
    }
  }
  // The aspect factor widens the screen's aspect.
  r->currentTarget = 13;
  r->aspectFactor = 1.5f;
  r->resetCamera();
  D3DXMATRIX wide{};
  D3DXMatrixPerspectiveFovLH(&wide, 2.0f * std::atan(0.5f), 1024.0f * 1.5f / 768.0f, 0.1f, 3000.0f);
  // The aspect becomes 1024 * 1.5 / 768 = 2. The vertical scale is 1 / tan(fovY / 2) = 2, so this
  // cell is 2 / 2 = 1, against 1.5 without the factor.
  EXPECT_EQ(r->projectionMatrix.m[0][0], wide.m[0][0]);
}

TEST_F(RendererTexturesTest, WithoutADeviceEveryCallIsHarmless) {
  // Only the renderer loses its pointer; the fixture still holds the device, and the last line
  // puts it back.
  r->device = nullptr;
  const std::vector<uint8_t> picture = rgbaPicture(2, 2, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  const uint8_t heights[4] = {1, 2, 3, 4};
  r->createTexture(1, 2, 2, picture.data(), 2, 2, 0);
  r->createSquareTexture(2, 2, picture.data(), 2, 0);
  r->createNormalMap(3, heights, 2, 2, 1.0f);
  r->setTexture(1);
  r->setTexture2(-3);
  r->resetCamera();
  r->textures->updateTextureRect(1, 0, 0, 1, 1, picture.data());
  EXPECT_FALSE(r->textures->hasTexture(1));
  EXPECT_FALSE(r->textures->hasTexture(3));
  // The id is recorded even though nothing could be bound.
  EXPECT_EQ(r->currentTexture[0], 1);
  EXPECT_NE(r->projectionMatrix.m[0][0], 1.0f);  // still computed for the code that projects itself
  r->device = device;
}

}  // namespace
}  // namespace kro
