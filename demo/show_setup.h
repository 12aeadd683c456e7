// The show's set-up before the music starts: the start hour, the Renderer's
// requests, the device at the size chosen in the dialog, the screen values the
// scenes read, the up vector and the particle shaders. runDemo runs it first;
// tests run it to make the global Renderer as the show has it.
#pragma once

#include <cstdint>

namespace kro {

// Screen-space quads of the scenes are laid out for 1024 x 768; these scale
// them to the display (display width / 1024, display height / 768).
extern float scale2dX;
extern float scale2dY;

// The focal length the show uses: display width x 768 / divisor, computed as
// (w x 768) x (1 / divisor) in float. 1024 gives the show's field of view,
// 700 the narrower one of the metaball scene.
float showFocalLength(int32_t displayWidth, float divisor);

constexpr float kShowFocalDivisor = 1024.0f;
constexpr float kNarrowFocalDivisor = 700.0f;

// Set-up up to the particle shaders; true when the device was created. A
// failed creation leaves a Renderer without a device whose calls draw
// nothing, and the show goes on with a notice.
bool setUpShow();

}  // namespace kro
