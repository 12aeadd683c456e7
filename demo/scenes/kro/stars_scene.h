// "data/stars.kro" with its kind-2 reflection pass and glow, until second
// 193, optionally after an intro picture and with corner overlay pictures.
#pragma once

#include <cstdint>

#include "demo/scenes/kro/kro_scene_play.h"

namespace kro {

// The show calls it with ("data/stars.kro", 0, 0, 600, 6, 0, 500). The two
// overlay pictures (PNG files, null for none) go into texture 2045, the
// second replacing the first, and are drawn in the right corners; the intro
// picture (a base name, null for none) is shown as a picture slide while the
// scene loads. The fourth argument is not used. False on Escape or quit.
bool runStarsScene(const char* name, const char* overlayTopPicture, const char* overlayBottomPicture,
                   int32_t unusedWord, int32_t glowPasses, const char* introPicture, int32_t farPlane);

// The set-up after the scene's load (and the intro): the overlay pictures
// (null for none) and the frame timer. Answers the frames of the scene: until
// second 193, the playback step before the device check, the reflective scene
// frame with its glow, every texture freed when the time is up.
KroScenePlay prepareStarsFrames(const char* overlayTopPicture, const char* overlayBottomPicture, int32_t glowPasses,
                                int32_t farPlane);

}  // namespace kro
