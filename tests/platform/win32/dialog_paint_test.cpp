/*
 * Paints one small dialog into a picture in memory and checks single pixels and counts of dark
 * pixels in it. Each test paints with its own check states and held button, then finds the places
 * to look at through dialogItemRect, so the layout code is relied on here and not tested. The
 * colours and radio sizes come from the constants of the code under test, which lets them change
 * without touching these tests.
 */
#include "platform/win32/dialog_paint.h"

#include "platform/win32/dialog_font.h"
#include "platform/win32/dialog_layout.h"
#include "platform/win32/messages.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

const DialogItemTemplate kDialogPaintItems[] = {
    {1000, BS_AUTORADIOBUTTON, "640 x 480", 16, 13, 50, 8},
    {1001, BS_AUTORADIOBUTTON, "800 x 600", 16, 23, 49, 9},
    {IDOK, BS_DEFPUSHBUTTON, "Run", 81, 7, 39, 50},
    {7, 0, "far too long a text for me", 4, 48, 20, 10},
};
const DialogTemplate kDialogPaintDialog = {5, 0x0409, WS_POPUP, "Test", "MS Sans Serif", 8, 127, 64, kDialogPaintItems, 4};

// The checks run parallel to kDialogPaintItems, one entry per item, so a new item needs an entry
// here as well. pressedItem is an index into the same array, and -1 means that no button is held.
DialogPicture paint(WPARAM check0, WPARAM check1, int pressedItem) {
  const WPARAM checks[] = {check0, check1, BST_UNCHECKED, BST_UNCHECKED};
  DialogPicture picture;
  paintDialog(kDialogPaintDialog, checks, pressedItem, &picture);
  return picture;
}

// The pixel next to the centre of a radio button's circle.
uint32_t radioCentre(const DialogPicture& picture, int item) {
  const RECT r = dialogItemRect(kDialogPaintItems[item]);
  // The circle is expected at the control's left edge, centred in its height. If the painter
  // places it otherwise, this samples the wrong pixel.
  const int top = r.top + (r.bottom - r.top - kDialogRadioSize) / 2;
  return picture.at(r.left + kDialogRadioSize / 2 - 1, top + kDialogRadioSize / 2 - 1);
}

// Right and bottom are exclusive, as in the layout's hit test, so rectangles that touch share no
// pixel.
int darkPixels(const DialogPicture& picture, const RECT& r) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) count += picture.at(x, y) == kDialogDarkColour ? 1 : 0;
  return count;
}

TEST(DialogPaintTest, TheCheckedRadioAloneHasItsDot) {
  const DialogPicture first = paint(BST_CHECKED, BST_UNCHECKED, -1);
  ASSERT_EQ(first.width, 191);
  ASSERT_EQ(first.height, 104);
  EXPECT_EQ(radioCentre(first, 0), kDialogDarkColour);
  EXPECT_EQ(radioCentre(first, 1), kDialogWindowColour);
  const DialogPicture second = paint(BST_UNCHECKED, BST_CHECKED, -1);
  EXPECT_EQ(radioCentre(second, 0), kDialogWindowColour);
  EXPECT_EQ(radioCentre(second, 1), kDialogDarkColour);
  EXPECT_EQ(first.at(0, 0), kDialogFaceColour);
}

TEST(DialogPaintTest, TextsAreDrawnAndStayInsideTheirControls) {
  const DialogPicture picture = paint(BST_UNCHECKED, BST_UNCHECKED, -1);
  RECT text = dialogItemRect(kDialogPaintItems[0]);
  text.left += kDialogRadioSize + kDialogRadioTextGap;
  // A lower bound is enough to prove that text was drawn, and it leaves the exact glyph shapes
  // open.
  EXPECT_GT(darkPixels(picture, text), 40);  // "640 x 480"
  // Nothing dark outside the controls: the long text is cut at its control's edge.
  int outside = darkPixels(picture, RECT{0, 0, picture.width, picture.height});
  // Subtracting control by control works only while the controls do not overlap, since a dark
  // pixel in two of them would be taken off twice.
  for (const DialogItemTemplate& item : kDialogPaintItems) outside -= darkPixels(picture, dialogItemRect(item));
  EXPECT_EQ(outside, 0);
}

TEST(DialogPaintTest, TheDefaultButtonIsFramedAndAHeldOneSunk) {
  const RECT run = dialogItemRect(kDialogPaintItems[2]);
  const DialogPicture raised = paint(BST_UNCHECKED, BST_UNCHECKED, -1);
  const DialogPicture held = paint(BST_UNCHECKED, BST_UNCHECKED, 2);
  EXPECT_EQ(raised.at(run.left, run.top), kDialogDarkColour);
  EXPECT_EQ(raised.at(run.right - 1, run.bottom - 1), kDialogDarkColour);
  EXPECT_EQ(raised.at(run.left + 1, run.top + 1), kDialogHighlightColour);
  EXPECT_EQ(held.at(run.left + 1, run.top + 1), kDialogShadowColour);
  // The same text, one pixel further right and down.
  const RECT inner{run.left + 3, run.top + 3, run.right - 4, run.bottom - 4};
  EXPECT_GT(darkPixels(raised, inner), 20);  // "Run"
  // Counts dark pixels of the raised text with no dark partner one step right and down in the held
  // picture. The inner rectangle stops 4 pixels short of the right and bottom edges, so the
  // shifted point still lies inside the frame.
  int notFollowed = 0;
  for (int y = inner.top; y < inner.bottom; ++y)
    for (int x = inner.left; x < inner.right; ++x)
      notFollowed += raised.at(x, y) == kDialogDarkColour && held.at(x + 1, y + 1) != kDialogDarkColour ? 1 : 0;
  EXPECT_EQ(notFollowed, 0);
}

}  // namespace
}  // namespace kro
