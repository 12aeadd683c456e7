// Drawing a dialog's client area as pixels: the face, the push buttons raised
// (or pushed in while held), the radio buttons as circles with a dot in the
// checked one, the texts in the dialog font. Shown by the window system's
// dialog window; tests look at the pixels.
#pragma once

#include "platform/win32/resources.h"
#include "platform/win32/win32_types.h"

#include <cstdint>
#include <vector>

namespace kro {

constexpr uint32_t kDialogFaceColour = 0xC0C0C0;
constexpr uint32_t kDialogHighlightColour = 0xFFFFFF;
constexpr uint32_t kDialogShadowColour = 0x808080;
constexpr uint32_t kDialogDarkColour = 0x000000;  // dark shadow, frames, text, the radio's dot
constexpr uint32_t kDialogWindowColour = 0xFFFFFF;  // inside a radio's circle

// A radio button's circle: its size and the gap before the text.
constexpr int kDialogRadioSize = 12;
constexpr int kDialogRadioTextGap = 4;

// X8R8G8B8 pixels of a dialog's client area, row by row without padding.
struct DialogPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Paints the dialog: checkStates holds each item's BM_GETCHECK answer in the
// template's order; pressedItem is the index of the item drawn pushed in, or -1.
void paintDialog(const DialogTemplate& dialog, const WPARAM* checkStates, int pressedItem, DialogPicture* picture);

}  // namespace kro
