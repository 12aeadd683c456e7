// The fish table's reset, update and culling test.
#include "demo/scenes/fishes/fish_table.h"

#include <cmath>

#include "foundation/math/matrix4.h"
#include "platform/crt/random.h"
#include "render/renderer.h"

namespace kro {

// Keeps the school in one shared table: the reset fills the records, an update moves, splits and
// turns the fishes below fishCount, and a separate test tells the scene which to draw. The caller
// sets fishCount itself after the reset. A split appends at index fishCount, so the live fishes
// stay contiguous from 0.
Fish fishTable[kFishTableSize];
int32_t fishCount = 0;

namespace {

// The most degrees a new fish turns away from its parent.
constexpr int kSplitTurnDegrees = 90;

Vec3 turned(const Vec3& v, const Matrix4& rotation) { return transformPoint(v, rotation); }

// p x m with w = 1, divided by the resulting w.
Vec3 projected(const Vec3& p, const Matrix4& m) {
  const Vec3 q = transformPoint(p, m);
  const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  return Vec3(q.x / w, q.y / w, q.z / w);
}

}  // namespace

void resetFishTable() {
  for (Fish& f : fishTable) {
    f.position = Vec3(0.0f, 0.0f, 0.0f);
    f.velocity = Vec3(6.0f, 0.0f, 0.0f);
    f.turnTimer = 100.0f;
    f.turnRate = 360.0f;
    f.splitTimer = 0.0f;
    f.generation = 0;
  }
}

void updateFishes(int32_t limit, float dt) {
  if (limit > kFishTableSize) limit = kFishTableSize;
  const int32_t present = fishCount < kFishTableSize ? fishCount : kFishTableSize;
  for (int32_t i = 0; i < present; ++i) {
    Fish& f = fishTable[i];
    const float step = dt * 0.25f;
    f.position = f.position.plus(f.velocity.x * step, f.velocity.y * step, f.velocity.z * step);
    f.splitTimer += dt * 2.7f;
    // At 2.7 per time unit, 100 is passed after about 37 units. While the table is at the limit
    // the timer keeps growing, so such a fish splits as soon as there is room.
    if (f.splitTimer > 100.0f && fishCount < limit && f.generation < kLastFishGeneration) {
      Fish& n = fishTable[fishCount];
      Matrix4 turn{};
      turn.setIdentity();
      turn.rotateAxis(0.0f, 1.0f, 0.0f, static_cast<float>(rand() % kSplitTurnDegrees));
      n.generation = f.generation + 1;
      n.position = f.position;
      n.velocity = turned(f.velocity, turn);
      n.turnTimer = 100.0f;
      n.turnRate = 1200.0f;
      n.splitTimer = 0.0f;
      ++fishCount;
      f.splitTimer = 0.0f;
      f.turnTimer = 100.0f;
    }
    if (f.turnTimer > 0.0f) {
      f.turnTimer -= dt;
      Matrix4 turn{};
      turn.setIdentity();
      // A rate of 360 turns the velocity by 3.6 degrees per call, the 1200 of a new fish by 12.
      turn.rotateEulerDegrees(0.0f, f.turnRate * 0.01f, 0.0f);
      f.velocity = turned(f.velocity, turn);
    }
  }
}

bool isFishVisible(const Vec3& point) {
  const Vec3 eye = projected(point, renderer.viewMatrix);
  const Vec3 screen = projected(eye, renderer.projectionMatrix);
  const float d = eye.z;
  // Half the extent on screen shrinks with depth: with a matrix entry of 1 and d = 8 it is 0.1, so
  // a centre at x = 1.05 still counts as visible.
  const float a = std::fabs(0.8f * renderer.projectionMatrix.m[0][0] / d);
  const float b = std::fabs(0.8f * renderer.projectionMatrix.m[1][1] / d);
  if (d + 0.8f < 0.0f) return false;
  if (screen.x + a < -1.0f || screen.x - a > 1.0f) return false;
  return !(screen.y + b < -1.0f || screen.y - b > 1.0f);
}

}  // namespace kro
