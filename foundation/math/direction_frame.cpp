#include "foundation/math/direction_frame.h"

namespace kro {
namespace {

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 unitDirection(const Vec3& direction) {
  Vec3 d = direction;
  d.normalize();
  return d;
}

// Completes the frame from the unit direction and its perpendicular up vector.
DirectionFrame frameWithUp(const Vec3& d, const Vec3& up) {
  DirectionFrame frame{};
  frame.direction = d;
  frame.up = up;
  frame.side = d.cross(up.x, up.y, up.z);
  frame.side.normalize();
  return frame;
}

// The up vector minus its part along the unit direction, of unit length.
DirectionFrame frameWithProjectedUp(const Vec3& d, const Vec3& u, float along) {
  Vec3 up(u.x - along * d.x, u.y - along * d.y, u.z - along * d.z);
  up.normalize();
  return frameWithUp(d, up);
}

}  // namespace

DirectionFrame makeFixedAxisFrame(const Vec3& direction, const Vec3& up, float pointTolerance) {
  const Vec3 d = unitDirection(direction);
  const float along = dot(d, up);
  if (absFloat(along) > 1.0f - pointTolerance) return frameWithUp(d, Vec3(along > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f));
  return frameWithProjectedUp(d, up, along);
}

DirectionFrame makeRotatedUpFrame(const Vec3& direction, const Vec3& up) {
  const Vec3 d = unitDirection(direction);
  const float along = dot(d, up);
  if (absFloat(along) > 0.9999f) {
    const Vec3 rotated(up.z, up.x, up.y);
    return frameWithProjectedUp(d, rotated, dot(d, rotated));
  }
  return frameWithProjectedUp(d, up, along);
}

}  // namespace kro
