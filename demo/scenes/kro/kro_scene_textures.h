// The pictures the KRO scenes put into the main texture manager, each load
// checked: a picture that is missing or does not fit is told once and its
// texture id freed, so that no picture of an earlier scene shows in its place.
#pragma once

#include <cstdint>

#include "demo/scenes/physics/physics_scene_frame.h"

namespace kro {

// Texture ids of the KRO scenes.
constexpr int32_t kSceneBackgroundTexture = 1501;  // "sndfront2", behind tiges
constexpr int32_t kScenePhongTexture = 1666;       // "phong3", the World's Phong texture
constexpr int32_t kBouquetPhongTexture = 10;       // "phongx"
constexpr int32_t kBouquetBumpOffset = 128;        // normal map of material K in 128 + K

// "data/sndfront2" into 1501 and "data/phong3" into 1666 (square colour
// pictures, uploaded at their width), and the World's Phong texture id 1666.
// Answers the corner overlays of the flags, sized as "data/phong3", the last
// picture loaded (0 x 0 when it failed).
CornerOverlays prepareSceneBackground(int32_t overlayTop, int32_t overlayBottom);

// The eight flower pictures "data/bouquet/texK" (K = 0 to 5, 7, 8) into K at
// their own size with their normal maps in 128 + K, then "data/phongx" into 10.
void prepareBouquetPictures();

}  // namespace kro
