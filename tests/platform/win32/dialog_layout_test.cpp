/*
 * Checks how dialog units become pixels: first for single lengths, then for the rectangles of
 * controls, and last for the client size and the lookup of the control under a point. The
 * rectangles and the client size have to follow the same rounding as the single lengths. Cases sit
 * in tables, and a failed case prints its inputs or the control's text.
 */
#include "platform/win32/dialog_layout.h"

#include "platform/win32/messages.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

TEST(DialogLayoutTest, UnitsToPixelsRoundToTheNearestPixel) {
  struct Case {
    int units, baseUnit, divisor, pixels;
  };
  const Case kCases[] = {
      {16, 6, 4, 24},   {127, 6, 4, 191},  // 190.5 rounds up
      {13, 13, 8, 21},  {9, 13, 8, 15},    // 21.125 down, 14.625 up
      {0, 6, 4, 0},     {-3, 6, 4, -5},    // -4.5 rounds away from zero
      {5, 6, 0, 0},     {2147483647, 13, 8, 2147483647},  // saturates
  };
  for (const Case& c : kCases)
    EXPECT_EQ(dialogUnitsToPixels(c.units, c.baseUnit, c.divisor), c.pixels) << c.units << " " << c.baseUnit;
}

// The resolution dialog's controls: the dialog font's cell is 6 x 13, so one
// unit is 1.5 pixels across and 1.625 down.
TEST(DialogLayoutTest, ControlRectanglesComeFromBothCorners) {
  struct Case {
    DialogItemTemplate item;
    RECT pixels;
  };
  // The Run button tells rounded corners from a rounded size: its right edge is (81 + 39) * 1.5 =
  // 180, whereas the left edge 122 plus a width of 58.5 rounded to 59 would give 181.
  const Case kCases[] = {
      {{1000, BS_AUTORADIOBUTTON, "640 x 480", 16, 13, 50, 8}, {24, 21, 99, 34}},
      {{1001, BS_AUTORADIOBUTTON, "800 x 600", 16, 23, 49, 9}, {24, 37, 98, 52}},
      {{1002, BS_AUTORADIOBUTTON, "1024 x 768", 16, 34, 54, 8}, {24, 55, 105, 68}},
      {{IDOK, BS_DEFPUSHBUTTON, "Run", 81, 7, 39, 50}, {122, 11, 180, 93}},
  };
  for (const Case& c : kCases) {
    const RECT r = dialogItemRect(c.item);
    EXPECT_EQ(r.left, c.pixels.left) << c.item.text;
    EXPECT_EQ(r.top, c.pixels.top) << c.item.text;
    EXPECT_EQ(r.right, c.pixels.right) << c.item.text;
    EXPECT_EQ(r.bottom, c.pixels.bottom) << c.item.text;
  }
}

TEST(DialogLayoutTest, ClientSizeAndHitTest) {
  const DialogItemTemplate items[] = {
      {1000, BS_AUTORADIOBUTTON, "640 x 480", 16, 13, 50, 8},
      {IDOK, BS_DEFPUSHBUTTON, "Run", 81, 7, 39, 50},
  };
  // The last number is the count of entries in items, so the two have to change together.
  const DialogTemplate dialog = {101, 0x040C, WS_POPUP, "Wendru", "MS Sans Serif", 8, 127, 64, items, 2};
  int width = 0;
  int height = 0;
  dialogClientSize(dialog, &width, &height);
  EXPECT_EQ(width, 191);
  EXPECT_EQ(height, 104);
  struct Case {
    int x, y, item;
  };
  // Rectangles hold their top-left corner, not their bottom-right one.
  const Case kCases[] = {{24, 21, 0}, {98, 33, 0}, {99, 21, -1}, {23, 21, -1}, {24, 34, -1},
                         {150, 50, 1}, {122, 11, 1}, {180, 50, -1}, {0, 0, -1}, {-5, 30, -1}};
  // The result is an index into items, not a control id, and -1 means that no control holds the
  // point.
  for (const Case& c : kCases) EXPECT_EQ(dialogItemAt(dialog, c.x, c.y), c.item) << c.x << "," << c.y;
}

}  // namespace
}  // namespace kro
