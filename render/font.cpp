// Glyph quads and text measuring of the bitmap Font, and the global textFont.
#include "render/font.h"

#include "render/renderer.h"

namespace kro {
namespace {

constexpr uint8_t kBlank = 32;
// Font textures are 256 texels square; coordinates sample texel centres.
constexpr float kFontTextureSize = 256.0f;

float texelCoordinate(int32_t texel) { return (static_cast<float>(texel) + 0.5f) / kFontTextureSize; }

// Whole pixels of a scaled length, rounded half up for the positive lengths fonts use.
int32_t roundedPixels(float length) { return static_cast<int32_t>(length + 0.5f); }

}  // namespace

// Values follow the field order of Font. The empty braces zero every glyph and charMap entry, so
// each character maps to glyph 0 of width 0; referenceScale is a divisor and must not be 0.
Font textFont = {nullptr, 0, 1.0f, 4.0f, {}, 1.0f, 1.0f, {}};

int32_t Font::drawGlyph(int32_t x, int32_t y, uint8_t character, float scale, float r, float g, float b) {
  const FontGlyph& glyph = glyphs[charMap[character]];
  // Also the quad's width, so the pen moves by whole pixels: width 5 at scale 1 and referenceScale
  // 2 gives 2.5, rounded to 3.
  const int32_t advance = roundedPixels(static_cast<float>(glyph.width) * scale / referenceScale);
  if (renderer == nullptr) return advance;
  const int32_t height = static_cast<int32_t>(static_cast<float>(lineHeight) * scale);
  renderer->setTexture(glyph.textureId);
  renderer->setState(6, 1);
  // Texture edges run from centre to centre: texX 10 and width 8 span 10.5 to 18.5 texels.
  renderer->drawQuadColor2D(static_cast<float>(x), static_cast<float>(y), static_cast<float>(advance),
                            static_cast<float>(height), texelCoordinate(glyph.texX), texelCoordinate(glyph.texY),
                            texelCoordinate(glyph.texX + glyph.width), texelCoordinate(glyph.texY + lineHeight), r,
                            g, b, alpha);
  renderer->setState(6, 0);
  return advance;
}

int32_t Font::textWidth(const char* text) const {
  int32_t width = 0;
  for (const char* c = text; *c != 0; ++c) {
    // Plain char may be signed; without the cast, codes above 127 could index charMap below zero.
    const uint8_t character = static_cast<uint8_t>(*c);
    if (character == kBlank) {
      width = static_cast<int32_t>(static_cast<float>(width) + spaceWidth);
    } else {
      const float glyphWidth = static_cast<float>(glyphs[charMap[character]].width);
      // The running sum is cut to whole pixels after each character: two glyphs of width 5, with
      // referenceScale 2 and spacing 1, give 3.5 cut to 3, then 6.5 cut to 6.
      width = static_cast<int32_t>(glyphWidth / referenceScale + spacing + static_cast<float>(width));
    }
  }
  return width;
}

void Font::drawText(int32_t x, int32_t y, const char* text, float scale, float r, float g, float b) {
  int32_t pen = x;
  for (const char* c = text; *c != 0; ++c) {
    const uint8_t character = static_cast<uint8_t>(*c);
    if (character == kBlank) {
      pen += roundedPixels(spaceWidth * scale);
    } else {
      // Glyph advance and spacing are rounded separately, so the pen stays on whole pixels.
      pen += drawGlyph(pen, y, character, scale, r, g, b) + roundedPixels(spacing * scale);
    }
  }
}

void Font::drawTextCentred(int32_t x, int32_t y, const char* text, float scale, float r, float g, float b) {
  // textWidth knows nothing of scale, so it is applied here: x 100, width 30 and scale 2 start at
  // 70.
  const float start = static_cast<float>(x) - static_cast<float>(textWidth(text)) * scale * 0.5f;
  drawText(static_cast<int32_t>(start), y, text, scale, r, g, b);
}

}  // namespace kro
