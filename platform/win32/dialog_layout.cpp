// Dialog units to pixels from the dialog font's cell.
#include "platform/win32/dialog_layout.h"

#include "platform/win32/dialog_font.h"

#include <algorithm>
#include <cstdint>

namespace kro {

namespace {

// Converts template measurements to pixels and finds the control under a point. Hit testing goes
// through the same rectangles as the layout, so the two cannot disagree.
constexpr int kHorizontalDivisor = 4;
constexpr int kVerticalDivisor = 8;

int toPixelsX(int units) { return dialogUnitsToPixels(units, kDialogFontCellWidth, kHorizontalDivisor); }
int toPixelsY(int units) { return dialogUnitsToPixels(units, kDialogFontHeight, kVerticalDivisor); }

}  // namespace

int dialogUnitsToPixels(int units, int baseUnit, int divisor) {
  if (divisor <= 0) return 0;
  const int64_t product = int64_t{units} * baseUnit;
  const int64_t half = divisor / 2;
  // Division truncates towards zero, so a negative product is negated, rounded and negated back: 5
  // units across give 30 / 4, rounded to 8, and -5 give -8.
  const int64_t pixels = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
  return static_cast<int>(std::clamp<int64_t>(pixels, INT32_MIN, INT32_MAX));
}

RECT dialogItemRect(const DialogItemTemplate& item) {
  RECT rect{};
  rect.left = toPixelsX(item.x);
  rect.top = toPixelsY(item.y);
  // With x 1 and width 1 the edges are 2 and 3; converting the width alone would give 2 and
  // overlap a neighbour starting at 3.
  rect.right = toPixelsX(item.x + item.width);
  rect.bottom = toPixelsY(item.y + item.height);
  return rect;
}

void dialogClientSize(const DialogTemplate& dialog, int* width, int* height) {
  *width = toPixelsX(dialog.width);
  *height = toPixelsY(dialog.height);
}

int dialogItemAt(const DialogTemplate& dialog, int x, int y) {
  for (int i = 0; i < dialog.itemCount; ++i) {
    const RECT rect = dialogItemRect(dialog.items[i]);
    // Right and bottom edges are outside, so touching controls share no pixel; where controls
    // overlap, the earlier one wins.
    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) return i;
  }
  return -1;
}

}  // namespace kro
