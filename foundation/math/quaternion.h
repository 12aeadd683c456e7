// Rotation quaternions, stored w first. Nothing keeps them normalised; the
// physics bodies and the animation code normalise when they need to.
#pragma once

namespace kro {

struct Quaternion {
  float w;
  float x;
  float y;
  float z;

  Quaternion() = default;
  constexpr Quaternion(float wValue, float xValue, float yValue, float zValue)
      : w(wValue), x(xValue), y(yValue), z(zValue) {}

  void setIdentity();

  // Angle in radians. The axis is scaled to unit length unless it is zero,
  // in which case the result is (cos(angle/2), 0, 0, 0).
  void setAxisAngle(float ax, float ay, float az, float angle);

  // Degrees, converted with the single-precision factor 0.017453292 and negated,
  // so that Matrix4::rotateQuaternion of the result equals Matrix4::rotateEulerDegrees.
  void setFromEulerDegrees(float xDegrees, float yDegrees, float zDegrees);

  // No zero test: an all-zero quaternion becomes NaN (IEEE 0 * infinity).
  void normalize();

  // From q1 at t = 0 to q2 at t = 1, in double precision. The arc is not
  // shortened when q1 . q2 < 0; when q2 is almost -q1 the path goes through a
  // quaternion perpendicular to q2 and ends on it, not on q2 ("almost": 1 +
  // q1 . q2 not above epsilon, the caller's point tolerance). Not renormalised.
  void slerp(const Quaternion& q1, const Quaternion& q2, float t, float epsilon);
};

}  // namespace kro
