// The dialog font: the one face every dialog template is drawn in, whatever
// font the template names. Its fixed cell gives the dialog base units that
// turn the templates' dialog units into pixels (platform/win32/dialog_layout.h).
#pragma once

#include <cstdint>

namespace kro {

// Every glyph advances by one cell width, so it is also the average character width.
constexpr int kDialogFontCellWidth = 6;
constexpr int kDialogFontHeight = 13;
// A glyph is five columns by nine rows, placed this many rows below the cell's
// top: seven rows down to the baseline, two for descenders.
constexpr int kDialogGlyphWidth = 5;
constexpr int kDialogGlyphRows = 9;
constexpr int kDialogGlyphTop = 3;

// The rows of a character's glyph, top first, bit 4 the leftmost column; a
// character outside printable ASCII gets the glyph of '?'.
const uint8_t* dialogGlyph(char character);
int dialogTextWidth(const char* text);

}  // namespace kro
