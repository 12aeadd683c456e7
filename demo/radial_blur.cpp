// Frame start into target 39 and the radial blur.
#include "demo/radial_blur.h"

#include "demo/frame_states.h"
#include "demo/scene_views.h"
#include "render/render.h"

namespace kro {

namespace {

// Builds a glow in two steps: the scene texture is added several times into the glow target, each
// pass with a larger shrink and a smaller weight, and the result is then added onto the chosen
// target. A frame calls beginSceneFrame, draws its scene, and then calls one of the blur
// functions, which differ only in brightness and destination. They share the global renderer's
// state, so the order of the state calls matters.
constexpr float kBlurBrightness = 0.35f;
constexpr float kSoftBlurBrightness = 0.1f;
constexpr float kWeightPerPass = 0.05f;

}  // namespace

void startRadialBlurPasses() {
  renderer.setState(kTargetState, kGlowTarget);
  renderer.setState(kOffscreenState, kOffscreenWithoutDepth);
  renderer.setState(kDepthState, kDepthOn);
  renderer.beginFrame();
  renderer.setState(kBlendState, kBlendAdditive);
  renderer.setTexture(kSceneTexture);
  renderer.setState(kCullState, kCullUnlisted);
  renderer.setState(kCullState, kCullCounterClockwise);
  renderer.setState(kDepthState, kDepthOff);
}

namespace {

void blur(int32_t target, int32_t passes, float spread, float brightness) {
  startRadialBlurPasses();
  const float width = static_cast<float>(renderer.targetWidth());
  const float height = static_cast<float>(renderer.targetHeight());
  for (int32_t i = 0; i < passes; ++i) {
    // Counting from i + 1 gives even the first pass some spread, and the last gets all of it: 10
    // passes at spread 0.2 run from 0.02 to 0.2.
    const float shrink = static_cast<float>(i + 1) * spread / static_cast<float>(passes);
    const float c = radialBlurWeight(i, passes, brightness);
    renderer.drawFourTextureQuad(0.0f, 0.0f, width, height, shrink, c, c, c, 1.0f);
  }
  renderer.setState(kBlendState, kBlendOff);
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kTargetState, target);
  renderer.setState(kCullState, kCullUnlisted);
  renderer.setState(kCullState, kCullCounterClockwise);
  renderer.setState(kBlendState, kBlendAdditive);
  renderer.setTexture(kGlowTexture);
  // The size is asked for again because the target has changed since width and height were read.
  renderer.drawQuadColor2D(0.0f, 0.0f, static_cast<float>(renderer.targetWidth()),
                           static_cast<float>(renderer.targetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                           1.0f);
  renderer.setState(kBlendState, kBlendOff);
  renderer.setState(kRestoreState, kRestoreBackBuffer);
}

}  // namespace

float radialBlurWeight(int32_t pass, int32_t passes, float brightness) {
  const float n = static_cast<float>(passes);
  // With 10 passes at 0.35 the first weighs 0.175 and the last 0.0175, about 0.96 in total. The
  // sum grows with passes x (passes + 1), so more passes also brighten the glow.
  return (1.0f - static_cast<float>(pass) / n) * (n * kWeightPerPass) * brightness;
}

void beginSceneFrame() {
  renderer.textureIdBase = 0;
  renderer.setState(kTargetState, kSceneTarget);
  renderer.setState(kCullState, kCullUnlisted);
  renderer.setState(kDepthState, kDepthOn);
  renderer.beginFrame();
  renderer.setState(kOffscreenState, kOffscreenWithDepth);
  renderer.resetCamera();
  renderer.setViewMatrix(&objectSceneView.m[0][0]);
}

void drawRadialBlur(int32_t passes, float spread) { blur(kBackBufferCode, passes, spread, kBlurBrightness); }

void drawRadialBlurSoft(int32_t passes, float spread) { blur(kBackBufferCode, passes, spread, kSoftBlurBrightness); }

void drawRadialBlurToTarget(int32_t target, int32_t passes, float spread) {
  blur(target, passes, spread, kBlurBrightness);
}

}  // namespace kro
