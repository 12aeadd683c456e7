// The bitmap Font: text drawn as blended screen quads cut from 256 x 256 font
// textures, one glyph record per character, and measured at a reference scale.
// The script built-ins draw and measure text with the global textFont.
#pragma once

#include <cstdint>

namespace kro {

class Renderer;

struct FontGlyph {
  int32_t width;      // texels
  int32_t texX;       // left texel
  int32_t texY;       // top texel
  int32_t textureId;  // id in the main texture manager
  int32_t spare;      // read by nothing
};

// A plain record, so that textFont is set up before any constructor runs.
struct Font {
  Renderer* renderer;   // draws the glyphs; with none nothing is drawn
  int32_t lineHeight;   // glyph height in texels
  float spacing;        // extra advance after every non-blank, in pixels at scale 1
  float spaceWidth;     // advance of a blank, in pixels at scale 1
  FontGlyph glyphs[256];
  float alpha;          // of every glyph quad
  float referenceScale; // the scale at which a glyph's texel width is its width in pixels
  int32_t charMap[256]; // glyph index of each character code

  // Draws one glyph with its top-left corner at (x, y); answers its advance in
  // pixels, drawn or not.
  int32_t drawGlyph(int32_t x, int32_t y, uint8_t character, float scale, float r, float g, float b);
  // Width of the text at the reference scale.
  int32_t textWidth(const char* text) const;
  void drawText(int32_t x, int32_t y, const char* text, float scale, float r, float g, float b);
  // drawText centred horizontally on x.
  void drawTextCentred(int32_t x, int32_t y, const char* text, float scale, float r, float g, float b);
};

// The script built-ins' font. Nothing gives it glyphs or a renderer: it
// measures text by its spacing and space width alone and draws nothing.
extern Font textFont;

}  // namespace kro
