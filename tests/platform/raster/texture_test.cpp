// Texture sampling through a screen quad: point and linear filters, wrap and
// clamp, mip levels, texel formats, and a render target read as a texture.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d9/raster/surface_format.h"
#include "tests/platform/raster/raster_fixture.h"

namespace kro {
namespace {
using namespace rastertest;

// Stage 0 passes the texture through unmodulated.
void textureOnly(Scene& s, const TextureView& t) {
  // The view is copied, but its levels still point at the caller's texels, so those must stay
  // alive until the last draw that uses this scene.
  s.draw.textures[0] = t;
  // SELECTARG1 outputs argument 1 alone, so the quad's vertex colour has no effect on the result.
  // The argument selectors are not set here, so argument 1 must already be the texture in the
  // scene's state.
  s.draw.stageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  s.draw.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
}

TEST(RasterTexture, PointFilterMapsTexelsToPixelBlocks) {
  std::vector<uint32_t> texels(16);
  // Greys step by 15 and end at 225, so no channel carries into the next and every texel has its
  // own value. A read of the wrong texel therefore always shows.
  for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F0F0F);
  const Texture tex(4, 4, texels);
  Scene s(8, 8);
  textureOnly(s, tex.view);
  s.clear(0);
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, ~0u), 2));
  // Pixel centre i samples u = (i + 0.5) / 8, texel i / 2.
  for (int y = 0; y < 8; ++y) {
    // The comparison is exact because nothing is blended. For x = 5, u is 5.5 / 8 = 0.6875, which
    // is 2.75 texels, so texel 2 is read.
    for (int x = 0; x < 8; ++x) ASSERT_EQ(s.color.pixel(x, y), texels[(y / 2) * 4 + x / 2]) << x << "," << y;
  }
}

TEST(RasterTexture, LinearFilterWithClampAndWrap) {
  const Texture tex(2, 1, {0xFF000000u, 0xFFFFFFFFu});
  for (const uint32_t address : {static_cast<uint32_t>(D3DTADDRESS_CLAMP), static_cast<uint32_t>(D3DTADDRESS_WRAP)}) {
    Scene s(16, 4);
    textureOnly(s, tex.view);
    s.draw.samplerStates[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
    s.draw.samplerStates[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
    s.draw.samplerStates[0][D3DSAMP_ADDRESSU] = address;
    s.clear(0);
    ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 16, 4, 0.5f, ~0u), 2));
    // One row is enough: the texture is a single texel high, so the colour varies only along x.
    for (int x = 0; x < 16; ++x) {
      // Texel space position of the pixel centre, less half a texel.
      const double t = (x + 0.5) / 16.0 * 2.0 - 0.5;
      double level = 0;
      if (address == D3DTADDRESS_CLAMP) {
        // With clamp, positions beyond the outer texel centres keep the edge colour: x = 0 gives t
        // = -0.4375, held at 0, which is black.
        level = std::min(1.0, std::max(0.0, t));
      } else {
        // With wrap, the edges blend with the texel on the opposite side. For x = 0, t = -0.4375
        // has floor -1 and f = 0.5625, so the blend runs from white to black and the level is
        // 0.4375, or 112 of 255.
        const double f = t - std::floor(t);
        // The test is != 0 rather than == 1 because -1 % 2 is -1 in C++.
        const bool fromWhite = static_cast<int>(std::floor(t)) % 2 != 0;  // texel floor(t) mod 2
        level = fromWhite ? 1.0 - f : f;
      }
      const int v = static_cast<int>(std::lround(level * 255.0));
      const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(v * 0x010101);
      EXPECT_TRUE(nearColor(s.color.pixel(x, 1), expected, 1)) << address << " x " << x << std::hex << " "
                                                                << s.color.pixel(x, 1);
    }
  }
}

// Level 0 8 x 8 red, level 1 4 x 4 green, level 2 2 x 2 blue.
struct MipTexture {
  // The vectors own the texels and the view holds raw pointers into them, so the view is valid
  // only while this object lives. A copied MipTexture would have a view into the source's vectors.
  std::vector<uint32_t> red = std::vector<uint32_t>(64, 0xFFFF0000u);
  std::vector<uint32_t> green = std::vector<uint32_t>(16, 0xFF00FF00u);
  std::vector<uint32_t> blue = std::vector<uint32_t>(4, 0xFF0000FFu);
  TextureView view;
  MipTexture() {
    view.format = D3DFMT_A8R8G8B8;
    view.width = view.height = 8;
    view.levelCount = 3;
    // The fourth field is the row pitch in bytes, width times 4 for this format.
    view.levels[0] = SurfaceView{D3DFMT_A8R8G8B8, 8, 8, 32, reinterpret_cast<uint8_t*>(red.data())};
    view.levels[1] = SurfaceView{D3DFMT_A8R8G8B8, 4, 4, 16, reinterpret_cast<uint8_t*>(green.data())};
    view.levels[2] = SurfaceView{D3DFMT_A8R8G8B8, 2, 2, 8, reinterpret_cast<uint8_t*>(blue.data())};
  }
};

TEST(RasterTexture, MipLevelsFollowTheScreenFootprint) {
  const MipTexture mips;
  const TextureView& t = mips.view;
  struct Case {
    int size;         // the quad's size in pixels
    uint32_t mipFilter;
    uint32_t expected;
  };
  // The whole 8-texel texture is stretched over the quad, so size 4 gives lod 1 and size 2 gives
  // lod 2. Size 16 gives lod -1, which stays at level 0, and D3DTEXF_NONE keeps level 0 even when
  // the quad is shrunk.
  const Case cases[] = {
      {8, D3DTEXF_POINT, 0xFFFF0000u}, {4, D3DTEXF_POINT, 0xFF00FF00u}, {2, D3DTEXF_POINT, 0xFF0000FFu},
      {4, D3DTEXF_NONE, 0xFFFF0000u},  {16, D3DTEXF_POINT, 0xFFFF0000u},
      // 8 texels over 3 pixels: level log2(8 / 3) = 1.415, between green and blue.
      {3, D3DTEXF_LINEAR, 0xFF00963Fu},
  };
  for (const Case& c : cases) {
    Scene s(16, 16);
    textureOnly(s, t);
    s.draw.samplerStates[0][D3DSAMP_MIPFILTER] = c.mipFilter;
    s.clear(0);
    ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, static_cast<float>(c.size), static_cast<float>(c.size), 0.5f, ~0u), 2));
    const double lod = std::log2(8.0 / c.size);
    uint32_t expected = c.expected;
    if (c.mipFilter == D3DTEXF_LINEAR) {
      const double f = lod - std::floor(lod);
      // Green gets weight 1 - f and blue gets f, which fits only sizes whose lod lies between 1
      // and 2. Size 3 has f = 0.415, giving green 149 and blue 106.
      expected = 0xFF000000u | (static_cast<uint32_t>(std::lround((1 - f) * 255)) << 8) |
                 static_cast<uint32_t>(std::lround(f * 255));
    }
    // Each level is one solid colour, so the pixel shows which level was read, wherever in the
    // texture it falls.
    EXPECT_TRUE(nearColor(s.color.pixel(0, 0), expected, 1)) << c.size << " " << std::hex << s.color.pixel(0, 0);
  }
}

TEST(RasterTexture, MaxMipLevelIsTheMostDetailedLevelAllowed) {
  // The level used is max(lod, MAXMIPLEVEL), within the levels there are.
  const MipTexture mips;
  struct Case {
    int size;  // the quad's size in pixels: lod log2(8 / size)
    uint32_t mipFilter;
    uint32_t maxMipLevel;
    uint32_t expected;
  };
  // Sizes 8 and 16 have lod 0 and -1, yet a limit of 1 raises both to green. Size 2 has lod 2,
  // already past that limit, and stays blue. A limit of 9 exceeds the last level, so level 2 is
  // used.
  const Case cases[] = {
      {4, D3DTEXF_POINT, 1, 0xFF00FF00u},  {8, D3DTEXF_POINT, 1, 0xFF00FF00u}, {16, D3DTEXF_POINT, 1, 0xFF00FF00u},
      {2, D3DTEXF_POINT, 1, 0xFF0000FFu},  {4, D3DTEXF_POINT, 2, 0xFF0000FFu}, {8, D3DTEXF_POINT, 9, 0xFF0000FFu},
      {4, D3DTEXF_LINEAR, 1, 0xFF00FF00u},
      // lod 1.415 stays between green and blue: the limit is below it.
      {3, D3DTEXF_LINEAR, 1, 0xFF00956Au},
  };
  for (const Case& c : cases) {
    Scene s(16, 16);
    textureOnly(s, mips.view);
    s.draw.samplerStates[0][D3DSAMP_MIPFILTER] = c.mipFilter;
    s.draw.samplerStates[0][D3DSAMP_MAXMIPLEVEL] = c.maxMipLevel;
    s.clear(0);
    const float size = static_cast<float>(c.size);
    ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, size, size, 0.5f, ~0u), 2));
    EXPECT_TRUE(nearColor(s.color.pixel(0, 0), c.expected, 1))
        << c.size << " limit " << c.maxMipLevel << " " << std::hex << s.color.pixel(0, 0);
  }
}

TEST(RasterTexture, EveryTexelFormatReads) {
  struct Case {
    uint32_t format;
    uint32_t bytes;
    uint32_t texel;
    uint32_t expected;
  };
  // Narrow channels widen to 8 bits: 5-bit 0x10 becomes 0x84, 6-bit 0x20 becomes 0x82 and 4-bit
  // 0x8 becomes 0x88. Formats without alpha read as opaque, even where the unused bits are zero.
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 4, 0x80FF4020u, 0x80FF4020u}, {D3DFMT_X8R8G8B8, 4, 0x00FF4020u, 0xFFFF4020u},
      {D3DFMT_R8G8B8, 3, 0xFF4020u, 0xFFFF4020u},     {D3DFMT_R5G6B5, 2, 0xF800u | (0x20u << 5) | 0x1Fu, 0xFFFF82FFu},
      {D3DFMT_X1R5G5B5, 2, (0x10u << 10) | 0x1Fu, 0xFF8400FFu}, {D3DFMT_A4R4G4B4, 2, 0x8F40u, 0x88FF4400u},
  };
  for (const Case& c : cases) {
    // Texels are stored low byte first, so blue leads in the 24- and 32-bit formats. Shorter
    // formats use just the first two or three bytes.
    uint8_t bytes[4] = {static_cast<uint8_t>(c.texel), static_cast<uint8_t>(c.texel >> 8),
                        static_cast<uint8_t>(c.texel >> 16), static_cast<uint8_t>(c.texel >> 24)};
    TextureView t;
    t.format = c.format;
    t.width = t.height = 1;
    t.levelCount = 1;
    t.levels[0] = SurfaceView{c.format, 1, 1, c.bytes, bytes};
    Scene s(4, 4);
    textureOnly(s, t);
    s.clear(0);
    ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 4, 4, 0.5f, ~0u), 2));
    EXPECT_TRUE(nearColor(s.color.pixel(1, 1), c.expected, 1)) << c.format << " " << std::hex << s.color.pixel(1, 1);
  }
}

TEST(RasterTexture, RenderTargetSampledAsTexture) {
  Scene first(8, 8);
  first.diffuseOnly();
  first.clear(0xFF102030u);
  drawScreen(first, D3DPT_TRIANGLEFAN, screenRect(0, 0, 4, 8, 0.5f, 0xFFC0B0A0u), 2);
  TextureView t;
  t.format = D3DFMT_A8R8G8B8;
  t.width = t.height = 8;
  t.levelCount = 1;
  // This shares the first scene's colour memory without copying it, so first must outlive the draw
  // into s.
  t.levels[0] = first.color.view;
  Scene s(8, 8);
  textureOnly(s, t);
  s.clear(0);
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, ~0u), 2));
  for (int y = 0; y < 8; ++y) {
    // Eight texels cover eight pixels, so each pixel centre falls on a texel centre and the copy
    // must match exactly, in the painted left half and the cleared right half.
    for (int x = 0; x < 8; ++x) ASSERT_EQ(s.color.pixel(x, y), first.color.pixel(x, y));
  }
}

TEST(RasterTexture, BadCoordinatesAndMissingTextures) {
  const Texture tex(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  Scene s(8, 8);
  textureOnly(s, tex.view);
  s.draw.samplerStates[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
  s.clear(0);
  const float nan = std::nanf("");
  std::vector<ScreenVertex144> v = screenRect(0, 0, 8, 8, 0.5f, ~0u, nan, 1e30f, -1e38f, nan);
  // Only success is checked, since NaN and coordinates this large have no meaningful texel to
  // compare with.
  EXPECT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, v, 2));
  // With no texture bound, the stage's texture argument reads opaque white.
  s.draw.textures[0] = TextureView{};
  ASSERT_TRUE(drawScreen(s, D3DPT_TRIANGLEFAN, screenRect(0, 0, 8, 8, 0.5f, ~0u), 2));
  EXPECT_EQ(s.color.pixel(3, 3), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kro
