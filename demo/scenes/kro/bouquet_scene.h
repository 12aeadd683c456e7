// The last KRO scene: "data/bouquet.kro" with its flower pictures and their
// normal maps, drawn over light grey with a soft glow, until second 263.
#pragma once

#include <cstdint>

#include "demo/scenes/kro/kro_scene_play.h"

namespace kro {

// The show calls it with ("data/bouquet.kro", 0, 0, 600, 6, 0, 500). The
// overlay flags draw texture 2045 in the right corners (the scene makes none);
// the other arguments after the name are not used. False on Escape or quit.
bool runBouquetScene(const char* name, int32_t overlayTop, int32_t overlayBottom, int32_t unusedWord,
                     int32_t unusedGlowPasses, int32_t unusedIntro, int32_t unusedFarPlane);

// The set-up after the scene's load: the flower pictures with their normal
// maps, the background pictures and the frame timer. Answers the frames of
// the scene: until second 263, the bouquet frame, the playback step after the
// drawing.
KroScenePlay prepareBouquetFrames(int32_t overlayTop, int32_t overlayBottom);

// One bouquet frame: the grey background and the scene on the back buffer,
// the scene again into target 39, and its soft glow added.
void renderBouquetFrame();

}  // namespace kro
