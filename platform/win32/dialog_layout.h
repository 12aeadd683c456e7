// Where a dialog template's controls lie in pixels. Templates measure in
// dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down (the dialog base units).
#pragma once

#include "platform/win32/resources.h"
#include "platform/win32/win32_types.h"

namespace kro {

// units x baseUnit / divisor, rounded to the nearest pixel (halves away from
// zero) and held within int; 0 for a divisor below 1.
int dialogUnitsToPixels(int units, int baseUnit, int divisor);

// The pixel rectangle of one control in the dialog's client area; both corners
// are converted, so controls that touch in dialog units touch in pixels.
RECT dialogItemRect(const DialogItemTemplate& item);
// The client area's size in pixels.
void dialogClientSize(const DialogTemplate& dialog, int* width, int* height);
// The index of the item under the client point, or -1.
int dialogItemAt(const DialogTemplate& dialog, int x, int y);

}  // namespace kro
