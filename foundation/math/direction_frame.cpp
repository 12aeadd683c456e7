#include "foundation/math/direction_frame.h"

#include "foundation/math/math_globals.h"

namespace kro {
namespace {

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

DirectionFrame makeDirectionFrame(const Vec3& direction, const Vec3& up, NearParallelRule rule) {
  DirectionFrame frame{};
  frame.direction = direction;
  frame.direction.normalize();
  const Vec3& d = frame.direction;
  Vec3 u = up;
  float along = dot(d, u);
  bool fixedAxis = false;
  if (rule == NearParallelRule::kFixedXAxis) {
    fixedAxis = absFloat(along) > 1.0f - mathEpsilon;
    if (fixedAxis) frame.up = Vec3(along > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
  } else if (absFloat(along) > 0.9999f) {
    u = Vec3(up.z, up.x, up.y);
    along = dot(d, u);
  }
  if (!fixedAxis) {
    frame.up = Vec3(u.x - along * d.x, u.y - along * d.y, u.z - along * d.z);
    frame.up.normalize();
  }
  frame.side = d.cross(frame.up.x, frame.up.y, frame.up.z);
  frame.side.normalize();
  return frame;
}

}  // namespace kro
