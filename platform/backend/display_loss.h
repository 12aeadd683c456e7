// The end of a run whose X display goes away under it: the server ends, the
// program's connection is killed, or its window is destroyed from outside.
// Used by the SDL video backend once SDL runs on X11.
#pragma once

namespace kro {

// From here on, losing the display ends the run as an ending signal does
// (ending_signals.h: the sound kept with its sizes right, no frame half
// written), then with one line naming the display and what was kept, and exit
// code 1, without another call to the display: waiting on a display that is
// gone would never end.
void endRunWhenDisplayGoes();

}  // namespace kro
