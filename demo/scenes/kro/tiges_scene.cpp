// runTigesScene.
#include "demo/scenes/kro/tiges_scene.h"

#include "demo/scene_frame.h"
#include "demo/scene_player.h"

namespace kro {

namespace {

// Runs one scene from reset to playback: the scene is loaded first, then its pictures, and the
// resulting KroScenePlay goes to playKroScene. That record carries renderTigesFrame together with
// the glow passes and far plane which the function reads back for its drawing.
constexpr uint32_t kTigesEndSecond = 30;

void renderTigesFrame(const KroScenePlay& play) {
  renderSceneFrame(play.glowPasses, play.farPlane, kSceneBackgroundTexture);
}

}  // namespace

KroScenePlay prepareTigesFrames(int32_t overlayTop, int32_t overlayBottom, int32_t glowPasses, int32_t farPlane) {
  const CornerOverlays overlays = prepareSceneBackground(overlayTop, overlayBottom);
  startKroSceneFrames();
  return KroScenePlay{kTigesEndSecond, 0, renderTigesFrame, glowPasses, farPlane, overlays, 0};
}

bool runTigesScene(const char* name, int32_t overlayTop, int32_t overlayBottom, int32_t /*unusedWord*/,
                   int32_t glowPasses, int32_t /*unusedIntro*/, int32_t farPlane) {
  resetSceneSystem();
  // A scene that fails to load ends here, before any picture is uploaded.
  if (!loadScene(name)) return skipKroScene(name);
  return playKroScene(prepareTigesFrames(overlayTop, overlayBottom, glowPasses, farPlane));
}

}  // namespace kro
