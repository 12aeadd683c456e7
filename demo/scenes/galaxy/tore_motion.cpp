// The torus scene's motion.
#include "demo/scenes/galaxy/tore_motion.h"

namespace kro {

namespace {

// Adds frame time to the turns and growths in advance, from which toreScale and galaxyCopy derive
// each copy's size without changing anything.
constexpr float kGrowthPeriod = 0.5f;
constexpr float kGalaxyPeriod = 0.25f;
constexpr float kCopyTurnDegrees = 90.0f;

}  // namespace

void ToreMotion::advance(float dt) {
  turnA += 0.02f * dt;
  turnB += 0.01f * dt;
  growth += 0.05f * dt;
  while (growth > kGrowthPeriod) {
    growth -= kGrowthPeriod;
    ++growthWraps;
  }
  galaxyGrowth += 0.01f * dt;
  while (galaxyGrowth > kGalaxyPeriod) {
    galaxyGrowth -= kGalaxyPeriod;
    ++galaxyWraps;
  }
}

float ToreMotion::toreScale(int32_t i) const {
  const float s = 2.0f * static_cast<float>(i) + growth;
  return growthWraps % 2 != 0 ? s : s / 2.0f;
}

Matrix4 ToreMotion::galaxyCopy(int32_t j) const {
  const float f = 0.25f * static_cast<float>(j) + galaxyGrowth;
  // Adding j keeps the picture continuous at a wrap: copy 2 grows to 0.75 unturned with wrap count
  // 0, then copy 3 takes over at 0.75, unturned as 1 + 3 is even.
  const float a = (galaxyWraps + j) % 2 != 0 ? kCopyTurnDegrees : 0.0f;
  Matrix4 n{};
  n.setIdentity();
  n.scale(f, f, f);
  n.rotateEulerDegrees(a, 0.0f, a);
  return n;
}

}  // namespace kro
