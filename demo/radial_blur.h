// The glow of the scenes that render into off-screen target 39: the frame
// start of such a scene and the radial blur that spreads that rendering into
// target 38 and adds it onto the back buffer (or another target).
#pragma once

#include <cstdint>

namespace kro {

// The off-screen targets of the glow, as render-target codes and as the
// texture ids that bind them.
constexpr int32_t kGlowTarget = 38;
constexpr int32_t kSceneTarget = 39;
constexpr int32_t kGlowTexture = -1;
constexpr int32_t kSceneTexture = -2;

// Render-mode word 0, target 39 cleared, the camera reset and the view of
// the object scenes (objectSceneView) set.
void beginSceneFrame();
// n passes of target 39 spreading up to `spread`, weighed with brightness
// 0.35, added onto the back buffer.
void drawRadialBlur(int32_t passes, float spread);
// The same with brightness 0.1.
void drawRadialBlurSoft(int32_t passes, float spread);
// As drawRadialBlur, the result added onto the given render target.
void drawRadialBlurToTarget(int32_t target, int32_t passes, float spread);

// Step one of every blur: target 38 cleared and bound, target 39 the texture,
// additive blending, depth off. The glow frames of the KRO scenes follow it
// with passes of their own.
void startRadialBlurPasses();
// The weight of pass i of n at brightness k: (1 - i / n) x (n x 0.05) x k.
// Later passes spread wider and weigh less.
float radialBlurWeight(int32_t pass, int32_t passes, float brightness);

}  // namespace kro
