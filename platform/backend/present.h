// Showing a finished frame: what the device's Present hands to the platform.
#pragma once

#include <cstdint>

namespace kro {

// Shows the frame (X8R8G8B8 words, rows pitchBytes apart) in the SDL window,
// scaled to it with the aspect kept; writes it as frame-NNNNNN.png into
// KRO_CAPTURE when KRO_CAPTURE_FRAMES selects it (every frame when unset); then moves the virtual clock
// on by its KRO_CLOCK step. Frames count from 1. Harmless once the window is gone.
void presentFrame(const uint32_t* pixelsX8R8G8B8, int width, int height, int pitchBytes);

// Frames presented so far.
int64_t presentedFrameCount();

}  // namespace kro
