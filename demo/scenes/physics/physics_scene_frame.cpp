// Corner overlays, background, main pass and glow start of the two scenes
// that own a physics world.
#include "demo/scenes/physics/physics_scene_frame.h"

#include <cstdlib>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "demo/show_setup.h"
#include "foundation/codecs/image.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "render/renderer.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace kro {

namespace {

// The glow of these scenes spreads this far per blur pass.
constexpr float kPhysicsBlurSpread = 0.025f;
// The overlays sit this far inside the top and bottom edges (the letterbox).
constexpr float kOverlayInset = 80.0f;
// The overlay's first column is left out: it would wrap to the last one.
constexpr float kOverlayFirstU = 0.001f;
// The target code the kind-2 pass leaves set after the main pass.
constexpr int32_t kPhysicsSceneFrameKind2DoneTarget = 20;
// The overlay pictures keep their alpha (mode 2) and upload with flags 1.
constexpr int kOverlayAlphaMode = 2;
constexpr int32_t kOverlayUploadFlags = 1;

// Loads one overlay picture; true when the texture now holds it.
bool loadOverlay(const char* path, CornerOverlays& overlays) {
  Image picture{};
  // The first field, 4, matches the four bytes per pixel counted in the upload size below. The
  // second stays 0 here, while the square loader sets it to 1.
  if (!loadCheckedPicture(path, kOverlayAlphaMode, PictureNeed{4, 0, 0, 0}, picture)) {
    // Both corners share this one texture, so a failed bottom picture also removes the top one's
    // image. loadCornerOverlays looks for that case afterwards.
    renderer.freeTexture(kCornerOverlayTexture);
    return false;
  }
  // Both factors are widened before the product, so it is formed in size_t: 512 by 256 pixels give
  // 524288 bytes.
  const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  renderer.createTexture(kCornerOverlayTexture, picture.width, picture.height, picture.pixels, picture.width,
                         picture.height, kOverlayUploadFlags, bytes);
  std::free(picture.pixels);
  // The size changes only after a successful upload, so it describes the last picture that loaded.
  overlays.width = picture.width;
  overlays.height = picture.height;
  return true;
}

// The target size is read at each call, so the main pass and the glow pass each draw with the size
// the renderer reports at that moment.
void drawWorldForCamera(uint8_t collectMirrors, uint8_t shadowGroups, uint8_t drawMirrors) {
  world.drawScene(cameraEye, cameraTarget, static_cast<float>(renderer.targetWidth()),
                  static_cast<float>(renderer.targetHeight()), 0, 0, collectMirrors, shadowGroups, drawMirrors, 0);
}

// The renderer's view matrix and the World's camera are set together, so that both follow the same
// camera step. Each pass calls this after it has begun its frame.
void setPhysicsSceneCamera() {
  renderer.setViewMatrix(&sceneView.m[0][0]);
  world.setCamera(cameraEye.x, cameraEye.y, cameraEye.z, cameraTarget.x, cameraTarget.y, cameraTarget.z);
}

}  // namespace

bool loadSquareSceneTexture(const char* path, int32_t id) {
  Image picture{};
  // The upload below passes the width as the only side length, so the picture must be as high as
  // it is wide.
  if (!loadCheckedPicture(path, 0, PictureNeed{4, 1, 0, 0}, picture)) {
    renderer.freeTexture(id);
    return false;
  }
  const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  renderer.createSquareTexture(id, picture.width, picture.pixels, picture.width, 0, bytes);
  std::free(picture.pixels);
  return true;
}

CornerOverlays loadCornerOverlays(const char* topPicture, const char* bottomPicture) {
  CornerOverlays overlays{};
  if (topPicture != nullptr) overlays.top = loadOverlay(topPicture, overlays) ? 1 : 0;
  // Loading bottom after top means that with two good pictures both corners show the bottom one,
  // at its size. If only the top one fails, its flag stays 0 and the bottom corner still draws.
  if (bottomPicture != nullptr) overlays.bottom = loadOverlay(bottomPicture, overlays) ? 1 : 0;
  // A failed second picture freed the texture the first had filled.
  if (!renderer.textureExists(kCornerOverlayTexture)) overlays.top = overlays.bottom = 0;
  return overlays;
}

void drawCornerOverlays(const CornerOverlays& overlays) {
  const float w = static_cast<float>(overlays.width) * scale2dX;
  const float h = static_cast<float>(overlays.height) * scale2dY;
  // The quad ends at the right display edge: with a display width of 1280 and a scaled width of
  // 256, x is 1024.
  const float x = static_cast<float>(renderer.displayWidth) - w;
  if (overlays.top != 0) renderer.drawQuad2D(x, kOverlayInset, w, h, kOverlayFirstU, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  if (overlays.bottom != 0) {
    // The inset and the quad's own height come off the display height: 720 - 80 - 100 puts the top
    // at 540 and the lower edge at 640.
    const float y = (static_cast<float>(renderer.displayHeight) - kOverlayInset) - h;
    renderer.drawQuad2D(x, y, w, h, kOverlayFirstU, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  }
}

void drawSceneBackground() {
  renderer.setTexture(kWhiteTexture);
  // Without depth the quad cannot hide what is drawn later. Depth goes back on below for the
  // World's objects.
  renderer.setState(kDepthState, kDepthOff);
  renderer.drawQuad2D(0.0f, 0.0f, static_cast<float>(renderer.targetWidth()),
                      static_cast<float>(renderer.targetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  renderer.setState(kDepthState, kDepthOn);
}

void drawReflectiveMainPass() {
  renderer.beginFrame();
  renderer.resetCamera();
  setPhysicsSceneCamera();
  drawSceneBackground();
  world.drawKind2Prepass();
  // The World is drawn twice: first with the kind-2 pass switched on, followed by the kind-2
  // objects, then with it off. The switch must be back at 0 before the second draw.
  world.setKind2Pass(1);
  drawWorldForCamera(1, 1, 1);
  world.drawKind2Objects();
  world.setKind2Pass(0);
  // The shared baseMatrix is overwritten and handed to the renderer, so that the second draw does
  // not use a base matrix left from before.
  baseMatrix.setIdentity();
  renderer.setWorldBaseMatrix(&baseMatrix.m[0][0]);
  drawWorldForCamera(1, 1, 1);
  renderer.setState(kTargetState, kPhysicsSceneFrameKind2DoneTarget);
  renderer.setState(kDepthState, kDepthOn);
  renderer.setState(kBlendState, kBlendOff);
}

void beginGlowPass() {
  beginSceneFrame();
  setPhysicsSceneCamera();
  world.setSavedRenderValue(kSceneTarget);
}

void drawSceneWithoutExtras() { drawWorldForCamera(0, 0, 0); }

PhysicsFramePass runPhysicsFramePass(const PhysicsFrameRule& rule, EnvPhysic& physics, ScenePhysicsClock& clock,
                                     bool& result, void (*draw)(void*), void* scene) {
  // This runs before the message pump, so the fade is also started on a pass that returns early.
  // The relaxed load is enough because only the counter's value is used.
  if (secondsElapsed.load(std::memory_order_relaxed) >= rule.fadeSecond ||
      (rule.returnFades && inputState.keyDown[VK_RETURN] != 0)) {
    fadeState.fadeSpeed = -1.0f;
  }
  if (!pumpMessage()) {
    // Nothing is presented: let a virtual clock move towards the end second.
    Sleep(1);
    // This differs from kEnded, so runPhysicFrame reports true and its loop goes on.
    return PhysicsFramePass::kNoMessage;
  }
  updateScenePlayback();
  if (renderer.checkLostDevice()) {
    renderer.beginFrame();
    renderer.resetCamera();
    // The keys are read only when the device check lets the frame through. Escape is tested first
    // and wins if both are held; Space leaves result as it was.
    if (inputState.keyDown[VK_ESCAPE] != 0) {
      result = false;
      return PhysicsFramePass::kEnded;
    }
    if (inputState.keyDown[VK_SPACE] != 0) return PhysicsFramePass::kEnded;
    // The camera step has to come before draw, whose passes read the eye, target and view it
    // leaves.
    updateSceneView();
    draw(scene);
  }
  // A draw that ends in finishPhysicsFrame has just stored its time in the clock, so the step uses
  // this frame's time. From an empty accumulator, a time of 5 with factor 0.7 adds 3.5: one step,
  // 0.5 kept.
  advanceScenePhysics(physics, clock, rule.timeFactor);
  return PhysicsFramePass::kStepped;
}

void finishPhysicsFrame(int32_t blurPasses, const CornerOverlays& overlays, ScenePhysicsClock& clock,
                        void (*fadeStep)(float)) {
  // The blur comes first, so the letterbox and overlays drawn after it stay sharp.
  drawRadialBlur(blurPasses, kPhysicsBlurSpread);
  drawLetterbox();
  renderer.setTexture(kCornerOverlayTexture);
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kBlendState, kBlendOn);
  drawCornerOverlays(overlays);
  // frameDelta is read once, so the script, the physics clock and the fade all work with the same
  // time.
  scriptTimeDt = static_cast<float>(frameDelta());
  clock.lastFrameTime = scriptTimeDt;
  fadeStep(scriptTimeDt);
  renderer.endFrame();
  renderer.present();
}

}  // namespace kro
