// Fades, letterbox and the end of a scene.
#include "demo/scene_fades.h"

#include <cstring>

#include "app/input_state.h"
#include "demo/frame_states.h"
#include "demo/scene_views.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"

namespace kro {

namespace {

// The ramps: the overlay thins out over this many frame units.
constexpr float kFadeSpan = 128.0f;
constexpr float kQuickFadeSpan = 32.0f;
// The bars are this high on a 768-line screen.
constexpr float kLetterboxBar = 80.0f;
constexpr float kSceneFadesLayoutHeight = 768.0f;

float barHeight() { return kLetterboxBar * (static_cast<float>(renderer.displayHeight) / kSceneFadesLayoutHeight); }

// Steps 1 and 2 of every fade: the level moves by speed x dt up to the span
// (no lower limit, so a closing fade keeps falling below 0) and the overlay's
// alpha follows it.
float advanceFade(float dt, float span) {
  fadeState.fadeLevel += fadeState.fadeSpeed * dt;
  if (fadeState.fadeLevel > span) fadeState.fadeLevel = span;
  return 1.0f - fadeState.fadeLevel * (1.0f / span);
}

void overlayStates() {
  renderer.setState(kTargetState, kBackBufferCode);
  renderer.setState(kBlendState, kBlendOn);
  renderer.setState(kCullState, kCullUnlisted);
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kCullState, kCullCounterClockwise);
  renderer.setTexture(kFadeTexture);
}

void restoreStates() {
  renderer.setState(kDepthState, kDepthOn);
  renderer.setState(kBlendState, kBlendOff);
}

// White or black by the direction of the fade and the scene's flags.
float overlayShade() {
  const uint32_t white = fadeState.fadeSpeed > 0.0f ? fadeState.fadeInWhite : fadeState.fadeOutWhite;
  return white != 0 ? 1.0f : 0.0f;
}

void drawOverlayBetweenBars(float a) {
  const float bar = barHeight();
  const float shade = overlayShade();
  renderer.drawQuadColor2D(0.0f, bar, static_cast<float>(renderer.targetWidth()),
                           static_cast<float>(renderer.targetHeight()) - 2.0f * bar, 0.0f, 0.0f, 1.0f, 1.0f, shade,
                           shade, shade, a);
}

// The fade-out curtains: one half rising from the bottom, the other coming
// down from the top, opaque black. W / 2 is an integer division.
void drawCurtains(float dt, bool mirrored) {
  float a = advanceFade(dt, kFadeSpan);
  overlayStates();
  if (a > 1.0f) a = 1.0f;
  if (a > 0.0f) {
    if (fadeState.fadeSpeed > 0.0f) {
      drawOverlayBetweenBars(a);
    } else {
      const int32_t width = renderer.targetWidth();
      const float h = static_cast<float>(renderer.targetHeight());
      const float half = static_cast<float>(width / 2);
      const float risingX = mirrored ? half : 0.0f;
      const float fallingX = mirrored ? 0.0f : half;
      renderer.drawQuadColor2D(risingX, h * (1.0f - a), half, h * a, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
      renderer.drawQuadColor2D(fallingX, 0.0f, half, h * a, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  restoreStates();
}

}  // namespace

void startFade(int32_t inWhite, int32_t outWhite) {
  uint8_t white[kFadeTextureSize * kFadeTextureSize * 4];
  std::memset(white, 0xFF, sizeof white);
  renderer.createTexture(kFadeTexture, kFadeTextureSize, kFadeTextureSize, white, kFadeTextureSize,
                         kFadeTextureSize, 0, sizeof white);
  fadeState.fadeLevel = 0.0f;
  fadeState.fadeSpeed = 1.0f;
  fadeState.fadeInWhite = static_cast<uint32_t>(inWhite);
  fadeState.fadeOutWhite = static_cast<uint32_t>(outWhite);
}

void finishScene() {
  inputState.keyDown[VK_SPACE] = 0;
  renderer.freeAllTextures();
}

void drawFade(float dt) {
  float a = advanceFade(dt, kFadeSpan);
  overlayStates();
  if (a > 1.0f) a = 1.0f;
  if (a > 0.0f) drawOverlayBetweenBars(a);
  restoreStates();
}

void drawFadeCurtains(float dt) { drawCurtains(dt, false); }

void drawFadeCurtainsMirrored(float dt) { drawCurtains(dt, true); }

void drawFadeQuick(float dt) {
  float a = advanceFade(dt, kQuickFadeSpan);
  overlayStates();
  if (a > 1.0f) a = 1.0f;
  if (a > 0.0f) {
    const float shade = overlayShade();
    renderer.drawQuadColor2D(0.0f, 0.0f, static_cast<float>(renderer.targetWidth()),
                             static_cast<float>(renderer.targetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, shade, shade, shade,
                             a);
  }
  restoreStates();
}

void drawLetterbox() {
  const float bar = barHeight();
  const float width = static_cast<float>(renderer.displayWidth);
  renderer.setTexture(kFadeTexture);
  renderer.setState(kBlendState, kBlendOff);
  renderer.setState(kDepthState, kDepthOff);
  renderer.drawQuad2D(0.0f, 0.0f, width, bar, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  renderer.drawQuad2D(0.0f, static_cast<float>(renderer.displayHeight) - bar, width, bar, 0.0f, 0.0f, 1.0f, 1.0f,
                      0.0f, 0.0f, 0.0f);
}

}  // namespace kro
