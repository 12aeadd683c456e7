// The opening scene: "data/tiges.kro" played with its script over the
// "sndfront2" background, with the glow frame, until second 30.
#pragma once

#include <cstdint>

#include "demo/scenes/kro/kro_scene_play.h"

namespace kro {

// The show calls it with ("data/tiges.kro", 0, 0, 1300, 5, 0, 500). The
// overlay flags draw texture 2045 in the right corners (the scene makes none);
// the fourth and sixth arguments are not used. False on Escape or quit.
bool runTigesScene(const char* name, int32_t overlayTop, int32_t overlayBottom, int32_t unusedWord,
                   int32_t glowPasses, int32_t unusedIntro, int32_t farPlane);

// The set-up after the scene's load: the two pictures and the frame timer.
// Answers the frames of the scene: until second 30, the scene frame with its
// glow over texture 1501, the playback step after the drawing.
KroScenePlay prepareTigesFrames(int32_t overlayTop, int32_t overlayBottom, int32_t glowPasses, int32_t farPlane);

}  // namespace kro
