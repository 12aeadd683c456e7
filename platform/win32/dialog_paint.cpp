// The dialog's picture, in the classic three-dimensional look: light comes
// from the top left, so raised edges are white there and dark at the bottom
// right, and sunken ones (a radio's circle, a held button) the other way.
#include "platform/win32/dialog_paint.h"

#include "platform/win32/dialog_font.h"
#include "platform/win32/dialog_layout.h"
#include "platform/win32/messages.h"

#include <algorithm>
#include <cmath>

namespace kro {

namespace {

// Drawing into a picture, limited to a clip rectangle.
struct Canvas {
  DialogPicture* picture;
  RECT clip;

  void put(int x, int y, uint32_t colour) const {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    picture->pixels[static_cast<size_t>(y) * picture->width + x] = colour;
  }
  void fill(int left, int top, int right, int bottom, uint32_t colour) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) put(x, y, colour);
  }
  // A one-pixel frame: top and left in one colour, bottom and right in another.
  void frame(const RECT& r, uint32_t topLeft, uint32_t bottomRight) const {
    fill(r.left, r.top, r.right, r.top + 1, topLeft);
    fill(r.left, r.top, r.left + 1, r.bottom, topLeft);
    fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
  }
  // Text whose character cells start at left, top.
  void text(const char* text, int left, int top) const {
    if (text == nullptr) return;
    for (int i = 0; text[i] != '\0'; ++i) {
      const uint8_t* rows = dialogGlyph(text[i]);
      const int cellLeft = left + i * kDialogFontCellWidth;
      for (int row = 0; row < kDialogGlyphRows; ++row)
        for (int column = 0; column < kDialogGlyphWidth; ++column)
          if ((rows[row] >> (kDialogGlyphWidth - 1 - column)) & 1)
            put(cellLeft + column, top + kDialogGlyphTop + row, kDialogDarkColour);
    }
  }
};

RECT inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The text's cells start so that it sits in the middle of the rectangle's height.
int textTop(const RECT& r) { return r.top + (r.bottom - r.top - kDialogFontHeight) / 2; }

void paintPushButton(const Canvas& canvas, const RECT& r, const char* text, bool isDefault, bool pressed) {
  RECT face = r;
  if (isDefault) {  // the default button's extra black frame
    canvas.frame(face, kDialogDarkColour, kDialogDarkColour);
    face = inset(face, 1);
  }
  if (pressed) {
    canvas.frame(face, kDialogShadowColour, kDialogShadowColour);
  } else {
    canvas.frame(face, kDialogHighlightColour, kDialogDarkColour);
    const RECT inner = inset(face, 1);
    canvas.fill(inner.left, inner.bottom - 1, inner.right, inner.bottom, kDialogShadowColour);
    canvas.fill(inner.right - 1, inner.top, inner.right, inner.bottom, kDialogShadowColour);
  }
  const int shift = pressed ? 1 : 0;  // a held button's text moves with its face
  const int left = r.left + (r.right - r.left - dialogTextWidth(text)) / 2 + shift;
  canvas.text(text, left, textTop(r) + shift);
}

void paintRadioButton(const Canvas& canvas, const RECT& r, const char* text, bool checked) {
  const int top = r.top + (r.bottom - r.top - kDialogRadioSize) / 2;
  const float centre = kDialogRadioSize / 2.0f;
  for (int y = 0; y < kDialogRadioSize; ++y) {
    for (int x = 0; x < kDialogRadioSize; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - centre;
      const float dy = static_cast<float>(y) + 0.5f - centre;
      const float distance = std::sqrt(dx * dx + dy * dy);
      const bool upperLeft = dx + dy < 0.0f;
      uint32_t colour = 0;
      if (distance < 2.0f && checked) {
        colour = kDialogDarkColour;
      } else if (distance < 4.0f) {
        colour = kDialogWindowColour;
      } else if (distance < 5.0f) {
        colour = upperLeft ? kDialogDarkColour : kDialogFaceColour;
      } else if (distance < 6.0f) {
        colour = upperLeft ? kDialogShadowColour : kDialogHighlightColour;
      } else {
        continue;
      }
      canvas.put(r.left + x, top + y, colour);
    }
  }
  canvas.text(text, r.left + kDialogRadioSize + kDialogRadioTextGap, textTop(r));
}

}  // namespace

void paintDialog(const DialogTemplate& dialog, const WPARAM* checkStates, int pressedItem, DialogPicture* picture) {
  dialogClientSize(dialog, &picture->width, &picture->height);
  picture->width = std::max(picture->width, 0);
  picture->height = std::max(picture->height, 0);
  picture->pixels.assign(static_cast<size_t>(picture->width) * picture->height, kDialogFaceColour);
  const RECT client{0, 0, picture->width, picture->height};
  for (int i = 0; i < dialog.itemCount; ++i) {
    const DialogItemTemplate& item = dialog.items[i];
    const RECT r = dialogItemRect(item);
    // A control draws only inside itself and the client area.
    const Canvas canvas{picture, RECT{std::max(r.left, client.left), std::max(r.top, client.top),
                                      std::min(r.right, client.right), std::min(r.bottom, client.bottom)}};
    const DWORD kind = item.style & BS_TYPEMASK;
    if (kind == BS_AUTORADIOBUTTON) {
      paintRadioButton(canvas, r, item.text, checkStates[i] == BST_CHECKED);
    } else {
      paintPushButton(canvas, r, item.text, kind == BS_DEFPUSHBUTTON, i == pressedItem);
    }
  }
}

}  // namespace kro
