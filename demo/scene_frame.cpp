// renderSceneFrame and renderSceneFrameReflective: the frame of a KRO scene,
// plain or with the glow made from a second rendering into target 39.
#include "demo/scene_frame.h"

#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_views.h"
#include "render/renderer.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace kro {

namespace {

// The World's draw parameter of the KRO scenes.
constexpr float kSceneObjectDrawFloat = 30.0f;

// The target code the reflective frame sets after its kind-2 pass.
constexpr int32_t kSceneFrameKind2DoneTarget = 20;

// The glow of the scene frames: spread and brightness of its passes.
constexpr float kSceneFrameGlowSpread = 0.03f;
constexpr float kGlowBrightness = 0.15f;

// What the background quad and the scene draw read from the frame.
struct FrameCamera {
  float width;
  float height;
};

FrameCamera targetSize() {
  return FrameCamera{static_cast<float>(renderer.targetWidth()), static_cast<float>(renderer.targetHeight())};
}

void setFarPlane(int32_t farPlane) { renderer.farPlane = static_cast<float>(farPlane); }

// The camera of the scene: the view the camera step built, on the Renderer
// and the World.
void setSceneCamera() {
  renderer.resetCamera();
  renderer.setViewMatrix(&sceneView.m[0][0]);
  world.setCamera(cameraEye.x, cameraEye.y, cameraEye.z, cameraTarget.x, cameraTarget.y, cameraTarget.z);
}

void setCulling() {
  renderer.setState(kCullState, kCullUnlisted);
  renderer.setState(kCullState, kCullCounterClockwise);
}

// The background picture over the whole target, without depth.
void drawBackground(int32_t texture, float shade) {
  const FrameCamera t = targetSize();
  renderer.setTexture(texture);
  renderer.setState(kDepthState, kDepthOff);
  renderer.drawQuad2D(0.0f, 0.0f, t.width, t.height, 0.0f, 0.0f, 1.0f, 1.0f, shade, shade, shade);
  renderer.setState(kDepthState, kDepthOn);
}

void drawWorld(uint8_t collectMirrors, uint8_t shadowGroups, uint8_t drawMirrors) {
  const FrameCamera t = targetSize();
  world.drawScene(cameraEye, cameraTarget, t.width, t.height, 0, 0, collectMirrors, shadowGroups, drawMirrors, 0);
}

// Target 39 bound and cleared for the second rendering, camera and World set.
void beginSecondRendering() {
  setFarPlane(kGlowFarPlane);
  renderer.textureIdBase = 0;
  renderer.setState(kTargetState, kSceneTarget);
}

void continueSecondRendering() {
  renderer.setState(kDepthState, kDepthOn);
  renderer.beginFrame();
  renderer.setState(kOffscreenState, kOffscreenWithDepth);
  setSceneCamera();
  world.setSavedRenderValue(kSceneTarget);
  world.rendererModeWord = 0;
}

// n passes of target 39 spread into target 38, then 38 added onto the back
// buffer over the display.
void drawGlow(int32_t passes) {
  startRadialBlurPasses();
  const FrameCamera t = targetSize();
  const float n = static_cast<float>(passes);
  for (int32_t i = 0; i < passes; ++i) {
    const float shrink = static_cast<float>(i + 1) * kSceneFrameGlowSpread / n;
    const float c = radialBlurWeight(i, passes, kGlowBrightness);
    renderer.drawFourTextureQuad(0.0f, 0.0f, t.width, t.height, shrink, c, c, c, 1.0f);
  }
  renderer.setState(kBlendState, kBlendOff);
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kTargetState, kBackBufferCode);
  setCulling();
  renderer.setState(kBlendState, kBlendAdditive);
  renderer.setTexture(kGlowTexture);
  renderer.drawQuadColor2D(0.0f, 0.0f, static_cast<float>(renderer.displayWidth),
                           static_cast<float>(renderer.displayHeight), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  renderer.setState(kBlendState, kBlendOff);
}

// The plain frame (no glow) of both renders.
void drawPlainFrame(int32_t farPlane, int32_t background) {
  setFarPlane(farPlane);
  renderer.beginFrame();
  setSceneCamera();
  drawBackground(background, 1.0f);
  world.setKind2Pass(0);
  drawWorld(0, 0, 0);
}

}  // namespace

void renderSceneFrame(int32_t glowPasses, int32_t farPlane, int32_t backgroundTexture) {
  world.setObjectDrawFloat(kSceneObjectDrawFloat);
  if (glowPasses == 0) {
    drawPlainFrame(farPlane, backgroundTexture);
    return;
  }
  if (farPlane != kGlowFarPlane) return;
  setFarPlane(kGlowFarPlane);
  renderer.beginFrame();
  setSceneCamera();
  setCulling();
  drawBackground(backgroundTexture, 1.0f);
  world.setKind2Pass(0);
  drawWorld(0, 0, 0);
  world.drawBumpLightPass(1);
  drawClones();

  beginSecondRendering();
  setCulling();
  continueSecondRendering();
  setCulling();
  drawBackground(backgroundTexture, 1.0f);
  world.setKind2Pass(0);
  drawWorld(0, 0, 0);
  drawClones();

  drawGlow(glowPasses);
}

void renderSceneFrameReflective(int32_t glowPasses, int32_t farPlane) {
  constexpr int32_t kWhiteBackground = 1024;
  world.setObjectDrawFloat(kSceneObjectDrawFloat);
  if (glowPasses == 0) {
    drawPlainFrame(farPlane, kWhiteBackground);
    return;
  }
  if (farPlane != kGlowFarPlane) return;
  setFarPlane(kGlowFarPlane);
  renderer.beginFrame();
  setSceneCamera();
  drawBackground(kWhiteBackground, 0.0f);
  world.setKind2Pass(0);
  drawWorld(0, 0, 0);
  drawClones();

  beginSecondRendering();
  setCulling();
  continueSecondRendering();
  drawBackground(kWhiteBackground, 0.0f);
  if (world.drawKind2Prepass()) {
    world.setKind2Pass(1);
    drawWorld(1, 1, 0);
    world.drawKind2Objects();
    world.setKind2Pass(0);
    baseMatrix.setIdentity();
    renderer.setWorldBaseMatrix(&baseMatrix.m[0][0]);
    drawWorld(1, 1, 1);
    world.drawBumpLightPass(1);
    renderer.setState(kTargetState, kSceneFrameKind2DoneTarget);
  } else {
    world.setKind2Pass(0);
    drawWorld(1, 1, 1);
    world.drawBumpLightPass(1);
  }
  drawClones();

  drawGlow(glowPasses);
}

}  // namespace kro
