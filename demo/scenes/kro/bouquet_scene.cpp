// runBouquetScene and its frame.
#include "demo/scenes/kro/bouquet_scene.h"

#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_player.h"
#include "demo/scene_views.h"
#include "render/renderer.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace kro {

namespace {

// Loads a KRO scene and hands its frame function to the shared loop. After a successful load, the
// prepared KroScenePlay goes to playKroScene, which calls back into this code for each frame it
// renders. Such a frame draws the world twice, the second time with another render-mode word, and
// finishes with the soft blur.
constexpr uint32_t kBouquetEndSecond = 263;
constexpr float kBouquetBackgroundGrey = 0.7f;
// The render-mode word of the second rendering.
constexpr int32_t kSecondRenderMode = 0x200;
// The target code set after each scene draw.
constexpr int32_t kAfterSceneTarget = 20;
constexpr int32_t kSoftGlowPasses = 10;
constexpr float kSoftGlowSpread = 0.5f;

void drawBouquetWorld() {
  world.drawScene(cameraEye, cameraTarget, static_cast<float>(renderer.targetWidth()),
                  static_cast<float>(renderer.targetHeight()), 0, 0, 1, 1, 1, 0);
}

// Gives the frame function the signature that KroScenePlay::render needs; the play itself is not
// used.
void renderBouquet(const KroScenePlay&) { renderBouquetFrame(); }

}  // namespace

void renderBouquetFrame() {
  renderer.setTexture(kWhiteTextureB);
  renderer.setState(kBlendState, kBlendOff);
  // Depth is off for the background quad only and comes back on before the world is drawn.
  renderer.setState(kDepthState, kDepthOff);
  renderer.drawQuad2D(0.0f, 0.0f, static_cast<float>(renderer.displayWidth),
                      static_cast<float>(renderer.displayHeight), 0.0f, 0.0f, 1.0f, 1.0f, kBouquetBackgroundGrey,
                      kBouquetBackgroundGrey, kBouquetBackgroundGrey);
  renderer.setState(kDepthState, kDepthOn);
  world.setKind2Pass(0);
  baseMatrix.setIdentity();
  renderer.setWorldBaseMatrix(&baseMatrix.m[0][0]);
  drawBouquetWorld();
  renderer.setState(kTargetState, kAfterSceneTarget);
  beginSceneFrame();
  renderer.textureIdBase = kSecondRenderMode;
  renderer.setViewMatrix(&sceneView.m[0][0]);
  drawBouquetWorld();
  renderer.setState(kTargetState, kAfterSceneTarget);
  // Must return to 0 before the frame ends, or the next frame's first rendering would start in the
  // second mode.
  renderer.textureIdBase = 0;
  drawRadialBlurSoft(kSoftGlowPasses, kSoftGlowSpread);
}

KroScenePlay prepareBouquetFrames(int32_t overlayTop, int32_t overlayBottom) {
  prepareBouquetPictures();
  const CornerOverlays overlays = prepareSceneBackground(overlayTop, overlayBottom);
  // Comes after the pictures are loaded, so that the frame timer starts just before the loop.
  startKroSceneFrames();
  return KroScenePlay{kBouquetEndSecond, 0, renderBouquet, 0, 0, overlays, 0};
}

bool runBouquetScene(const char* name, int32_t overlayTop, int32_t overlayBottom, int32_t /*unusedWord*/,
                     int32_t /*unusedGlowPasses*/, int32_t /*unusedIntro*/, int32_t /*unusedFarPlane*/) {
  resetSceneSystem();
  // A failed load still answers true through skipKroScene, so the show goes on with the next
  // scene.
  if (!loadScene(name)) return skipKroScene(name);
  return playKroScene(prepareBouquetFrames(overlayTop, overlayBottom));
}

}  // namespace kro
