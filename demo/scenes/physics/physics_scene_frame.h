// The frame pieces the physics scene and the metaball liquid scene share: the
// frame loop's pass around the scene's own draw, the corner overlay pictures
// of their option arguments, the white background quad, the main pass with
// the kind-2 reflection, the start of the glow pass into target 39 and the
// frame's end. They draw with the global Renderer and World, with the camera
// the scene player's camera step left in cameraEye, cameraTarget and
// sceneView.
#pragma once

#include <cstdint>

#include "demo/scenes/physics/scene_physics_clock.h"

namespace kro {

class EnvPhysic;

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

// Where the frame loops of the two scenes differ.
struct PhysicsFrameRule {
  uint32_t fadeSecond;  // from this second on the fade closes
  bool returnFades;     // Return held also closes the fade
  float timeFactor;     // share of the frame time the physics clock counts
};

// How one pass of the frame loop ended.
enum class PhysicsFramePass {
  kNoMessage,  // the message pump had nothing: no draw, no physics
  kStepped,    // drawn (or skipped by the device check), then the physics clock advanced
  kEnded,      // Escape or Space ended the loop
};

// One pass of the frame loop: the fade rule, the message pump, the script's
// playback, the lost-device check, Escape and Space, the scene camera and
// the scene's draw (draw(scene)); then the physics clock advances by the
// last drawn frame's time, also when the device check skipped the draw.
// Escape sets result to false.
PhysicsFramePass runPhysicsFramePass(const PhysicsFrameRule& rule, EnvPhysic& physics, ScenePhysicsClock& clock,
                                     bool& result, void (*draw)(void*), void* scene);

// The frame's end after the glow pass: the radial blur of blurPasses, the
// letterbox, the corner overlays, TIME_DT and the clock's last frame time
// from frameDelta, the scene's fade step with it, end and present.
void finishPhysicsFrame(int32_t blurPasses, const CornerOverlays& overlays, ScenePhysicsClock& clock,
                        void (*fadeStep)(float));

}  // namespace kro
