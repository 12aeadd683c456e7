// The bitmap font: measuring by glyph widths, spacing and blanks; the glyph
// quad's place, size, texture rectangle and blending; the pictures of drawn and
// centred text; and the global textFont, which measures but never draws.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/font.h"
#include "tests/render/screen_fixture.h"

namespace kro {
namespace {

constexpr int32_t kFontTexture = 5;

struct FontVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

class FontTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::memset(&font, 0, sizeof(font));
    font.renderer = r.get();
    font.lineHeight = 12;
    font.spacing = 1.0f;
    font.spaceWidth = 4.0f;
    font.alpha = 1.0f;
    font.referenceScale = 1.0f;
    // 'A' is glyph 1, 10 texels wide at (16, 32); 'B' glyph 2, 19 wide at (0, 0).
    font.charMap[uint8_t{'A'}] = 1;
    font.glyphs[1] = {10, 16, 32, kFontTexture, 0};
    font.charMap[uint8_t{'B'}] = 2;
    font.glyphs[2] = {19, 0, 0, kFontTexture, 0};
    const std::vector<uint8_t> white = rgbaPicture(256, 256, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    r->textures->createTexture(kFontTexture, 256, 256, white.data(), 256, 256, 0);
  }
  // Columns from..to (inclusive) of row y all have colour c.
  void expectRun(UINT from, UINT to, UINT y, uint32_t c) const {
    for (UINT x = from; x <= to; ++x) EXPECT_EQ(pixel(x, y), c) << x << "," << y;
  }

  Font font;
};

TEST(TextFont, MeasuresBySpacingAndSpaceWidthAndDrawsNothing) {
  const struct {
    const char* text;
    int32_t width;
  } kCases[] = {{"", 0}, {"ab c", 7}, {"   ", 12}, {"\xff\x01", 2}};
  for (const auto& c : kCases) EXPECT_EQ(textFont.textWidth(c.text), c.width) << c.text;
  EXPECT_EQ(textFont.renderer, nullptr);
  EXPECT_EQ(textFont.drawGlyph(0, 0, 'x', 3.0f, 1, 1, 1), 0);
  textFont.drawText(10, 10, "ab c", 2.0f, 1, 1, 1);
  textFont.drawTextCentred(10, 10, "ab c", 2.0f, 1, 1, 1);
}

TEST_F(FontTest, WidthAddsGlyphWidthsOverTheReferenceScale) {
  const struct {
    const char* text;
    float referenceScale;
    int32_t width;
  } kCases[] = {{"AA", 1.0f, 22}, {"A A", 1.0f, 26}, {"AB", 1.0f, 31}, {"AA", 2.0f, 12}, {"AA", 4.0f, 6}};
  for (const auto& c : kCases) {
    font.referenceScale = c.referenceScale;
    EXPECT_EQ(font.textWidth(c.text), c.width) << c.text << " at " << c.referenceScale;
  }
}

TEST_F(FontTest, GlyphIsOneBlendedQuadCutAtTexelCentres) {
  r->setState(27, 1);  // the 2D batch keeps the quad's vertices to look at
  EXPECT_EQ(font.drawGlyph(40, 60, 'A', 2.0f, 1.0f, 0.5f, 0.0f), 20);
  ASSERT_EQ(device->drawLog.size(), 1u);
  const DrawRecord& draw = device->drawLog.back();
  EXPECT_EQ(draw.primitiveCount, 2u);
  EXPECT_EQ(draw.renderStates[D3DRS_ALPHABLENDENABLE], TRUE);
  EXPECT_EQ(draw.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(draw.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_NE(draw.textures[0], 0u);
  EXPECT_EQ(r->currentTexture[0], kFontTexture);
  DWORD blending = TRUE;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
  EXPECT_EQ(blending, DWORD(FALSE));

  FontVertex v[6] = {};
  std::memcpy(v, r->batchVertices, sizeof(v));
  const float left = 16.5f / 256, top = 32.5f / 256, right = 26.5f / 256, bottom = 44.5f / 256;
  EXPECT_EQ(v[0].x, 40.0f);
  EXPECT_EQ(v[0].y, 60.0f);
  EXPECT_EQ(v[2].x, 60.0f);  // advance 20
  EXPECT_EQ(v[2].y, 84.0f);  // lineHeight 12 x 2
  EXPECT_EQ(v[0].u, left);
  EXPECT_EQ(v[0].v, top);
  EXPECT_EQ(v[2].u, right);
  EXPECT_EQ(v[2].v, bottom);
  EXPECT_EQ(v[0].colour, 0xFFFF7F00u);
  font.alpha = 0.5f;
  font.drawGlyph(0, 0, 'A', 1.0f, 0.0f, 0.0f, 1.0f);
  std::memcpy(v, r->batchVertices, sizeof(v));
  EXPECT_EQ(v[0].colour, 0x7F0000FFu);
}

TEST_F(FontTest, AdvanceRoundsTheScaledWidthHalfUp) {
  const struct {
    float scale;
    int32_t advance;
  } kCases[] = {{1.0f, 10}, {1.25f, 13}, {1.24f, 12}, {0.05f, 1}, {0.04f, 0}};
  font.renderer = nullptr;
  for (const auto& c : kCases) EXPECT_EQ(font.drawGlyph(0, 0, 'A', c.scale, 1, 1, 1), c.advance) << c.scale;
  EXPECT_TRUE(device->drawLog.empty());
}

TEST_F(FontTest, TextAdvancesByGlyphSpacingAndBlanks) {
  font.drawText(100, 50, "AA A", 2.0f, 1.0f, 0.0f, 0.0f);
  ASSERT_EQ(device->drawLog.size(), 3u);
  // Each A is 20 pixels wide and moves the pen 20 + 2; the blank moves it 8.
  expectRun(100, 119, 60, 0xFF0000);
  expectRun(120, 121, 60, 0);
  expectRun(122, 141, 60, 0xFF0000);
  expectRun(142, 151, 60, 0);
  expectRun(152, 171, 60, 0xFF0000);
  EXPECT_EQ(pixel(172, 60), 0u);
  EXPECT_EQ(pixel(110, 73), 0xFF0000u);  // 24 rows high
  EXPECT_EQ(pixel(110, 74), 0u);
}

TEST_F(FontTest, CentredTextStartsHalfItsScaledWidthLeft) {
  // "BB" is 40 pixels wide at scale 1: it starts at 80 when centred on 100.
  font.drawTextCentred(100, 10, "BB", 1.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(pixel(79, 15), 0u);
  expectRun(80, 98, 15, 0x00FF00);
  EXPECT_EQ(pixel(99, 15), 0u);
  expectRun(100, 118, 15, 0x00FF00);
  // At scale 2 it is 80 wide (the glyphs 38 each): from 60.
  font.drawTextCentred(300, 100, "BB", 2.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(pixel(259, 110), 0u);
  EXPECT_EQ(pixel(260, 110), 0x0000FFu);
}

}  // namespace
}  // namespace kro
