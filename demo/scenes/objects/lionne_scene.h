// The lioness scene: two reliefs of a lioness, height fields made from the
// grey pictures data/lionne.png and data/lionne2.png, each rendered with a
// glow into an off-screen target and cross-faded on the screen while the
// camera drifts back.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;

// The relief of a grey picture (one byte per pixel, width x height): 129 x
// 129 vertices 0.375 apart across and 0.25 apart down, lifted by the byte x
// 1/300, and 2 x 128 x 128 faces, recentred and turned to face the camera.
// Null pixels give a flat relief. The caller releases it.
MeshObject* buildRelief(const uint8_t* pixels, int32_t width, int32_t height);

// The two images' alphas on the screen at cross-fade time u: i x i and
// 1 - i x i with i = (sin(u / 2) + 1) / 2.
struct CrossFade {
  float first;
  float second;
};
CrossFade crossFadeWeights(float u);

// Until second 128. False on Escape (or the quit message), true otherwise.
bool runLionneScene();

}  // namespace kro
