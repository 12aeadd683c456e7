// The frame loop the three KRO scenes (tiges, stars, bouquet) share: one
// shape, with the scene's render, the place of its playback step and its
// corner overlays as the choices. The scene functions do their set-up and
// hand over to playKroScene.
#pragma once

#include <cstdint>

#include "demo/scenes/kro/kro_scene_textures.h"

namespace kro {

struct KroScenePlay {
  uint32_t endSecond;
  // 1: the playback step runs before the device check (stars), so that the
  // key time moves on in frames that are not drawn; 0: after the drawing.
  uint8_t playbackFirst;
  // The scene's rendering of one frame (step 7).
  void (*render)(const KroScenePlay& play);
  int32_t glowPasses;
  int32_t farPlane;
  // The corners that show texture 2045, and its size.
  CornerOverlays overlays;
  // 1: every texture of the main manager is freed when the time is up (stars).
  uint8_t freeTexturesAtEnd;
};

enum class KroFrame : uint8_t {
  kDrawn,
  kNotDrawn,  // the device was lost: nothing drawn
  kEscape,    // the Escape key word was found set (it stays set)
  kSpace,
  kQuit,      // the pump answered false: the quit message was taken
};

// The frame timer started and TIME_DT 0: no frame was measured yet, so
// nothing moves before the first drawn frame.
void startKroSceneFrames();

// One frame: pump, (stars) playback, device check, frame begin, keys, camera
// and visibility steps, the render, letterbox and overlays, (tiges, bouquet)
// playback, frame time into TIME_DT, fade, end and present. A frame left on a
// key is ended without being presented.
KroFrame runKroSceneFrame(const KroScenePlay& play);

// Frames until the seconds counter reaches the end second, the fade set to
// close from three seconds before it. False on Escape or quit, true at the
// end second or on Space; the World is emptied on every exit.
bool playKroScene(const KroScenePlay& play);

// The script's physics environments while their meshes exist, then the World.
void releaseKroScene();

// A scene file that cannot be played: one notice, what was loaded released,
// and true so that the next scene starts at once.
bool skipKroScene(const char* path);

}  // namespace kro
