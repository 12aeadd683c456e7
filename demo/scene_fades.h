// The fades that open and close every scene, the letterbox bars and the tidy
// up after a scene. They draw with the global Renderer and keep their state
// in fadeState (demo/scene_views.h).
#pragma once

#include <cstdint>

namespace kro {

// Makes the fade texture anew and starts a fade in: level 0, speed +1.
void startFade(int32_t inWhite, int32_t outWhite);
// Clears the Space key word and frees every texture of the main manager,
// the fade texture included.
void finishScene();

// The fade ramp of 128 frame units; the overlay covers the picture between
// the letterbox bars.
void drawFade(float dt);
// Fading in as drawFade; fading out as two black curtains, the left half
// rising from the bottom and the right half coming down from the top.
void drawFadeCurtains(float dt);
// As drawFadeCurtains with the halves swapped.
void drawFadeCurtainsMirrored(float dt);
// The ramp of 32 frame units, the overlay over the whole target.
void drawFadeQuick(float dt);
// Two black bars, 80 pixels high at a display height of 768.
void drawLetterbox();

}  // namespace kro
