// The frame procedures of a glow frame without the World, as the scenes that
// render into target 39 run them: beginSceneFrame, a quad into target 39,
// drawRadialBlur (8, 0.05), drawLetterbox, drawFade, endFrame and present, on
// the show's Renderer with the software device at 640 x 480, with all threads
// and with one. Prints `name: value unit` lines.
#include <cstdio>

#include "app/app.h"
#include "bench/stage_clock.h"
#include "demo/demo.h"
#include "platform/d3d9/raster/raster.h"
#include "render/render.h"

namespace {

constexpr int kFramesPerRun = 20;
constexpr int32_t kGlowPasses = 8;
constexpr float kGlowSpread = 0.05f;

void glowFrame() {
  kro::Renderer& r = kro::renderer;
  if (!r.checkLostDevice()) return;
  kro::beginSceneFrame();
  // Something for the glow to spread: the fade texture over half the target.
  r.setTexture(kro::kFadeTexture);
  r.setState(kro::kDepthState, kro::kDepthOff);
  const float side = static_cast<float>(r.targetWidth());
  r.drawQuadColor2D(side * 0.25f, side * 0.25f, side * 0.5f, side * 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0.8f, 0.6f, 0.4f,
                    1.0f);
  kro::drawRadialBlur(kGlowPasses, kGlowSpread);
  kro::drawLetterbox();
  kro::drawFade(1.0f);
  r.endFrame();
  r.present();
}

// Milliseconds per glow frame with the given raster thread count (0: all).
double glowFrameMilliseconds(int threads) {
  kro::rasterSetThreadCount(threads);
  kro::startFade(0, 0);
  const double ms = kro::bench::medianMilliseconds([] {
    for (int k = 0; k < kFramesPerRun; ++k) glowFrame();
  });
  kro::finishScene();
  kro::rasterSetThreadCount(0);
  return ms / kFramesPerRun;
}

}  // namespace

int main() {
  kro::chosenWidth = 640;
  kro::chosenHeight = 480;
  if (!kro::setUpShow()) {
    std::fprintf(stderr, "demo_runtime: no device\n");
    return 1;
  }
  const double all = glowFrameMilliseconds(0);
  const double one = glowFrameMilliseconds(1);
  std::printf("demo_glow_frame_640x480_ms: %.2f (goal 150 on the idle 8-core machine)\n", all);
  std::printf("demo_glow_frame_640x480_one_thread_ms: %.2f\n", one);
  if (all > 0.0) std::printf("demo_glow_frame_one_over_all_threads: %.2f\n", one / all);
  return 0;
}
