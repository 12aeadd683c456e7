// The frame pieces the physics scene and the metaball liquid scene share: the
// corner overlay pictures of their option arguments, the white background
// quad, the main pass with the kind-2 reflection, and the start of the glow
// pass into target 39. They draw with the global Renderer and World, with
// the camera the scene player's camera step left in cameraEye, cameraTarget
// and sceneView.
#pragma once

#include <cstdint>

namespace kro {

// The texture that holds the corner overlay picture.
constexpr int32_t kCornerOverlayTexture = 2045;

// What the overlays draw: which corners, and the size of the picture last
// loaded into kCornerOverlayTexture (the second replaces the first).
struct CornerOverlays {
  uint8_t top;
  uint8_t bottom;
  int32_t width;
  int32_t height;
};

// Loads the option pictures (either may be null: no overlay there) into
// kCornerOverlayTexture. A picture that cannot be used is told and its
// corner stays empty.
CornerOverlays loadCornerOverlays(const char* topPicture, const char* bottomPicture);
// The overlay quads at the right edge inside the letterbox bars; the caller
// has bound the texture with depth off and blending on.
void drawCornerOverlays(const CornerOverlays& overlays);

// A colour square picture (alpha mode 0) uploaded as texture id at its own
// size with flags 0. A picture that cannot be used is told and the id freed,
// so that no picture of an earlier scene shows in its place.
bool loadSquareSceneTexture(const char* path, int32_t id);

// The white texture over the whole target without depth.
void drawSceneBackground();
// Into the back buffer: the background, the kind-2 prepass and pass, the
// scene again over the identity base matrix; then target code 20, depth on,
// blending off.
void drawReflectiveMainPass();
// The glow pass up to its background: beginSceneFrame (target 39), the
// scene's view and camera, the World's saved render value 39.
void beginGlowPass();
// The World drawn once for the scene camera without mirrors or shadows.
void drawSceneWithoutExtras();

}  // namespace kro
