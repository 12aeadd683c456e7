/*
 * Builds rotations as quaternions from an axis or from Euler angles, and blends two of them. The
 * Euler path makes one axis-angle quaternion per axis and multiplies them. Angles reach
 * setAxisAngle in radians, and slerp takes its inputs as unit quaternions without normalising
 * them.
 */
#include "foundation/math/quaternion.h"

#include <cmath>

#include "foundation/math/vec.h"

namespace kro {
namespace {

constexpr float kQuaternionDegreesToRadians = 0.017453292f;
constexpr double kPi = 3.14159265358979323846;

// The order matters: the rotation p * q applies q first, then p.
Quaternion hamiltonProduct(const Quaternion& p, const Quaternion& q) {
  return Quaternion(p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
                    p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                    p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
                    p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x);
}

Quaternion axisAngle(float ax, float ay, float az, float angle) {
  Quaternion q{};
  q.setAxisAngle(ax, ay, az, angle);
  return q;
}

}  // namespace

void Quaternion::setIdentity() {
  w = 1.0f;
  x = 0.0f;
  y = 0.0f;
  z = 0.0f;
}

void Quaternion::setAxisAngle(float ax, float ay, float az, float angle) {
  Vec3 axis(ax, ay, az);
  axis.normalize();
  const float half = angle / 2.0f;
  const float s = std::sin(half);
  w = std::cos(half);
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
}

void Quaternion::setFromEulerDegrees(float xDegrees, float yDegrees, float zDegrees) {
  // The negated angles and the order z, y, x give the same rotation as
  // Matrix4::rotateEulerDegrees, X being applied first. For z = 90 alone the result is w = 0.7071,
  // z = -0.7071.
  const float k = -kQuaternionDegreesToRadians;
  const Quaternion qx = axisAngle(1.0f, 0.0f, 0.0f, xDegrees * k);
  const Quaternion qy = axisAngle(0.0f, 1.0f, 0.0f, yDegrees * k);
  const Quaternion qz = axisAngle(0.0f, 0.0f, 1.0f, zDegrees * k);
  Quaternion r(1.0f, 0.0f, 0.0f, 0.0f);
  r = hamiltonProduct(r, qz);
  r = hamiltonProduct(r, qy);
  r = hamiltonProduct(r, qx);
  *this = r;
}

// At least one component must be non-zero, or the result is NaN.
void Quaternion::normalize() {
  const float r = 1.0f / std::sqrt(w * w + x * x + y * y + z * z);
  w *= r;
  x *= r;
  y *= r;
  z *= r;
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, float epsilon) {
  const double dot = static_cast<double>(q1.w) * q2.w + static_cast<double>(q1.x) * q2.x +
                     static_cast<double>(q1.y) * q2.y + static_cast<double>(q1.z) * q2.z;
  Quaternion target = q2;
  double s0 = 0.0;
  double s1 = 0.0;
  if (!(1.0 + dot > epsilon)) {
    // q2 is almost -q1: no unique great circle, so turn towards a perpendicular one.
    target = Quaternion(q2.z, -q2.y, q2.x, -q2.w);
    // These weights are the cosine and sine of t * 90 degrees, so their squares add up to 1.
    s0 = std::sin((1.0 - t) * kPi / 2.0);
    s1 = std::sin(t * kPi / 2.0);
  } else if (1.0 - dot > epsilon) {
    // With a non-negative epsilon the two tests keep dot strictly between -1 and 1, so acos is
    // defined and sinOmega is not zero. The sign of dot is kept: -0.5 gives an arc of 120 degrees.
    const double omega = std::acos(dot);
    const double sinOmega = std::sin(omega);
    s0 = std::sin((1.0 - t) * omega) / sinOmega;
    s1 = std::sin(t * omega) / sinOmega;
  } else {
    s0 = 1.0 - t;
    s1 = t;
  }
  // Each line reads only its own component of q1, and target is a copy, so this may itself be q1
  // or q2.
  w = static_cast<float>(s0 * q1.w + s1 * target.w);
  x = static_cast<float>(s0 * q1.x + s1 * target.x);
  y = static_cast<float>(s0 * q1.y + s1 * target.y);
  z = static_cast<float>(s0 * q1.z + s1 * target.z);
}

}  // namespace kro
