// The KRO scenes' frame loop and exits.
#include "demo/scenes/kro/kro_scene_play.h"

#include <cstdint>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "render/renderer.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/physics_builtins.h"
#include "world/world.h"

namespace kro {

namespace {

// Runs the frames of a KRO scene and releases it on every way out. playKroScene checks the clock,
// starts the closing fade and acts on the KroFrame that runKroSceneFrame answers; that function
// does the pump, device, key, drawing and present steps of one frame. The frame time travels
// through scriptTimeDt, which has to be reset by startKroSceneFrames before the loop.
constexpr uint32_t kKroScenePlayClosingSeconds = 3;
void drawOverlays(const KroScenePlay& play) {
  drawLetterbox();
  renderer.setTexture(kCornerOverlayTexture);
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kBlendState, kBlendOn);
  drawCornerOverlays(play.overlays);
}

}  // namespace

void startKroSceneFrames() {
  startFrameTimer();
  scriptTimeDt = 0.0f;
}

KroFrame runKroSceneFrame(const KroScenePlay& play) {
  if (!pumpMessage()) return KroFrame::kQuit;
  if (play.playbackFirst != 0) updateScenePlayback();
  if (!renderer.checkLostDevice()) return KroFrame::kNotDrawn;
  renderer.beginFrame();
  renderer.resetCamera();
  if (inputState.keyDown[VK_ESCAPE] != 0 || inputState.keyDown[VK_SPACE] != 0) {
    // The scene begun by the device check is closed for the next scene.
    renderer.endFrame();
    // Escape wins when both keys are down.
    return inputState.keyDown[VK_ESCAPE] != 0 ? KroFrame::kEscape : KroFrame::kSpace;
  }
  updateSceneView();
  updateSceneVisibility();
  play.render(play);
  drawOverlays(play);
  if (play.playbackFirst == 0) updateScenePlayback();
  // Set after the render, so a scene's rendering sees the time of the last drawn frame, or 0 in
  // the first one.
  scriptTimeDt = static_cast<float>(frameDelta());
  drawFade(scriptTimeDt);
  renderer.endFrame();
  renderer.present();
  return KroFrame::kDrawn;
}

bool playKroScene(const KroScenePlay& play) {
  for (;;) {
    const uint32_t seconds = secondsElapsed.load(std::memory_order_relaxed);
    if (seconds >= play.endSecond) break;
    // Adding to the seconds instead of subtracting from endSecond keeps the unsigned arithmetic
    // from wrapping for an end below 3. With an end of 263 the fade closes from second 260 on.
    if (seconds + kKroScenePlayClosingSeconds >= play.endSecond) fadeState.fadeSpeed = -1.0f;
    switch (runKroSceneFrame(play)) {
      case KroFrame::kEscape:
      case KroFrame::kQuit:
        releaseKroScene();
        return false;
      case KroFrame::kSpace:
        releaseKroScene();
        return true;
      case KroFrame::kNotDrawn:
        // Lets the clock move in runs without a device, whose frames present
        // nothing and so never step the virtual clock.
        Sleep(1);
        break;
      case KroFrame::kDrawn:
        break;
    }
  }
  releaseKroScene();
  // Reached only when the time is up: the exits on a key or quit return earlier and leave the
  // textures loaded.
  if (play.freeTexturesAtEnd != 0) renderer.freeAllTextures();
  return true;
}

// The order matters: the physics environments are cleared while the world's meshes still exist.
void releaseKroScene() {
  clearScriptPhysics();
  world.freeAll();
}

bool skipKroScene(const char* path) {
  fileNotice(path, SIZE_MAX, "cannot be loaded");
  releaseKroScene();
  return true;
}

}  // namespace kro
