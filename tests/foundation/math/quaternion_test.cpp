/*
 * Checks Quaternion, stored as w, x, y, z, against hand-made values and against the rotations
 * Matrix4 builds. Axis angles are given in radians and Euler angles in degrees, and the two turn
 * in opposite senses. The slerp tests cover its separate paths: an ordinary pair, equal inputs,
 * and exactly opposite inputs. Comparisons come in three strengths, by bits, by value and within a
 * tolerance, and each test uses the strictest one its arithmetic allows or its rule needs.
 */
#include "foundation/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/math/matrix4.h"

namespace kro {
namespace {

// The point tolerance of a plain scene.
constexpr float kSlerpEpsilon = 1e-5f;

// Default construction leaves the four floats unwritten, hence the Quaternion q{} in the tests.
static_assert(std::is_trivially_default_constructible_v<Quaternion>);
static_assert(sizeof(Quaternion) == 16);

// Comparing bits separates +0 from -0 and exposes a difference in the last place. memcpy is the
// defined way to read them.
uint32_t bitsOf(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

void expectBits(const Quaternion& q, const Quaternion& expected) {
  EXPECT_EQ(bitsOf(q.w), bitsOf(expected.w));
  EXPECT_EQ(bitsOf(q.x), bitsOf(expected.x));
  EXPECT_EQ(bitsOf(q.y), bitsOf(expected.y));
  EXPECT_EQ(bitsOf(q.z), bitsOf(expected.z));
}

// Equal values; a zero may come out with either sign.
void expectEqual(const Quaternion& q, const Quaternion& expected) {
  EXPECT_EQ(q.w, expected.w);
  EXPECT_EQ(q.x, expected.x);
  EXPECT_EQ(q.y, expected.y);
  EXPECT_EQ(q.z, expected.z);
}

void expectQuaternionNear(const Quaternion& q, const Quaternion& expected, float tolerance) {
  EXPECT_NEAR(q.w, expected.w, tolerance);
  EXPECT_NEAR(q.x, expected.x, tolerance);
  EXPECT_NEAR(q.y, expected.y, tolerance);
  EXPECT_NEAR(q.z, expected.z, tolerance);
}

void expectMatricesNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

Quaternion fromAxisAngle(float x, float y, float z, float radians) {
  Quaternion q{};
  q.setAxisAngle(x, y, z, radians);
  return q;
}

TEST(Quaternion, IdentityIsStoredWFirst) {
  // Starting from nines shows that setIdentity() writes each of the four fields.
  Quaternion q(9.0f, 9.0f, 9.0f, 9.0f);
  q.setIdentity();
  float raw[4] = {};
  std::memcpy(raw, &q, sizeof raw);
  EXPECT_EQ(raw[0], 1.0f);
  EXPECT_EQ(raw[1] + raw[2] + raw[3], 0.0f);
}

TEST(Quaternion, AxisAngleNormalisesTheAxis) {
  // The axis has length 4, yet z must be sin(0.5) and not four times that. Half of the angle 1
  // goes into the functions.
  const Quaternion q = fromAxisAngle(0.0f, 0.0f, 4.0f, 1.0f);
  EXPECT_EQ(bitsOf(q.w), bitsOf(std::cos(0.5f)));
  EXPECT_EQ(bitsOf(q.z), bitsOf(std::sin(0.5f)));
  EXPECT_EQ(q.x, 0.0f);
}

// A zero axis does not produce NaN. The angle 2 still gives w = cos(1), about 0.54, with a zero
// vector part, so the result is not of unit length.
TEST(Quaternion, ZeroAxisKeepsOnlyTheCosine) {
  expectBits(fromAxisAngle(0.0f, 0.0f, 0.0f, 2.0f), Quaternion(std::cos(1.0f), 0.0f, 0.0f, 0.0f));
}

TEST(Quaternion, EulerDegreesUseTheSinglePrecisionFactorNegated) {
  Quaternion q{};
  q.setFromEulerDegrees(90.0f, 0.0f, 0.0f);
  // The factor is a negated float, and the product is halved afterwards. The bit comparison
  // depends on this exact sequence; 90 degrees gives about -0.785 and therefore a negative x.
  const float halfAngle = 90.0f * -0.017453292f / 2.0f;
  EXPECT_EQ(bitsOf(q.w), bitsOf(std::cos(halfAngle)));
  EXPECT_EQ(bitsOf(q.x), bitsOf(std::sin(halfAngle)));
  EXPECT_NEAR(q.w, std::cos(M_PI / 4.0), 1e-7);
  EXPECT_NEAR(q.x, -std::sin(M_PI / 4.0), 1e-7);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
}

// A quaternion and a matrix built from the same Euler angles must describe the same rotation,
// including the x, y, z order and the negated sense. The tolerance covers the different rounding
// of the two routes.
TEST(Quaternion, EulerDegreesMatchTheMatrixEulerRotation) {
  const float kAngles[][3] = {{30.0f, 0.0f, 0.0f},  {0.0f, 45.0f, 0.0f},   {0.0f, 0.0f, -60.0f},
                              {10.0f, 20.0f, 30.0f}, {-75.0f, 120.0f, 5.0f}, {180.0f, 90.0f, 270.0f}};
  for (const auto& a : kAngles) {
    Quaternion q{};
    q.setFromEulerDegrees(a[0], a[1], a[2]);
    Matrix4 fromQuaternion{};
    fromQuaternion.setIdentity();
    fromQuaternion.rotateQuaternion(q.w, q.x, q.y, q.z);
    Matrix4 fromEuler{};
    fromEuler.setIdentity();
    fromEuler.rotateEulerDegrees(a[0], a[1], a[2]);
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
    expectMatricesNear(fromQuaternion, fromEuler, 2e-6f);
  }
}

// Here the senses agree without negation, but the units differ: setAxisAngle() takes radians and
// rotateAxis() degrees, hence the factor. The axes have unit length, so the result does not hinge
// on either side normalising.
TEST(Quaternion, AxisAngleMatchesTheMatrixAxisRotation) {
  const float s = std::sqrt(1.0f / 3.0f);
  const float kAxes[][4] = {{1.0f, 0.0f, 0.0f, 90.0f}, {0.0f, 1.0f, 0.0f, -30.0f}, {s, s, s, 200.0f}};
  for (const auto& a : kAxes) {
    const Quaternion q = fromAxisAngle(a[0], a[1], a[2], a[3] * 0.017453292f);
    Matrix4 fromQuaternion{};
    fromQuaternion.setIdentity();
    fromQuaternion.rotateQuaternion(q.w, q.x, q.y, q.z);
    Matrix4 fromAxis{};
    fromAxis.setIdentity();
    fromAxis.rotateAxis(a[0], a[1], a[2], a[3]);
    expectMatricesNear(fromQuaternion, fromAxis, 2e-6f);
  }
}

TEST(Quaternion, NormalizeScalesAllFour) {
  Quaternion q(2.0f, 0.0f, 0.0f, 0.0f);
  q.normalize();
  expectBits(q, Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  // A zero quaternion is not guarded: normalising it gives NaN, and callers must keep it out.
  Quaternion zero(0.0f, 0.0f, 0.0f, 0.0f);
  zero.normalize();
  EXPECT_TRUE(std::isnan(zero.w));
}

TEST(Quaternion, SlerpCases) {
  const Quaternion q1 = fromAxisAngle(0.0f, 1.0f, 0.0f, 0.6f);
  const Quaternion q2 = fromAxisAngle(1.0f, 0.0f, 0.0f, 1.2f);
  // The negated quaternion stands for the same rotation, but its dot product with q1 is -1, which
  // makes the sine in the usual slerp weights vanish.
  const Quaternion minusQ1(-q1.w, -q1.x, -q1.y, -q1.z);
  // p = (q2.z, -q2.y, q2.x, -q2.w) for q2 = -q1
  const Quaternion p(minusQ1.z, -minusQ1.y, minusQ1.x, -minusQ1.w);
  const float s45 = static_cast<float>(std::sin(M_PI / 4.0));
  // For opposite inputs the path runs from q1 to p, which is perpendicular to both, with weights
  // sin((1 - t) * 90 degrees) and sin(t * 90 degrees). At t = 1/2 both are sin 45.
  const Quaternion halfWay(s45 * (q1.w + p.w), s45 * (q1.x + p.x), s45 * (q1.y + p.y),
                           s45 * (q1.z + p.z));
  struct Case {
    const char* name;
    Quaternion from, to;
    float t;
    Quaternion expected;
    bool exact;
  };
  // With equal inputs the sine of the angle is 0 as well, so the weights are simply 1 - t and t,
  // here 0.7 and 0.3. In the opposite case t = 1 returns p and not the second input, so callers
  // cannot count on arriving there.
  const Case kCases[] = {
      {"ordinary t=0", q1, q2, 0.0f, q1, true},
      {"ordinary t=1", q1, q2, 1.0f, q2, true},
      {"equal inputs use linear weights", q1, q1, 0.3f, q1, true},
      {"opposite t=0", q1, minusQ1, 0.0f, q1, true},
      {"opposite t=1/2", q1, minusQ1, 0.5f, halfWay, false},
      {"opposite t=1 ends on the perpendicular", q1, minusQ1, 1.0f, p, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Quaternion r{};
    r.slerp(c.from, c.to, c.t, kSlerpEpsilon);
    if (c.exact)
      expectEqual(r, c.expected);
    else
      expectQuaternionNear(r, c.expected, 1e-7f);
  }
}

TEST(Quaternion, SlerpMidpointOfAnOrdinaryPairIsOnTheArc) {
  const Quaternion q1 = fromAxisAngle(0.0f, 0.0f, 1.0f, 0.0f);
  // Both rotations share the z axis, so halfway between the angles 0 and 1 lies the rotation by
  // 0.5.
  const Quaternion q2 = fromAxisAngle(0.0f, 0.0f, 1.0f, 1.0f);
  Quaternion r{};
  r.slerp(q1, q2, 0.5f, kSlerpEpsilon);
  expectQuaternionNear(r, fromAxisAngle(0.0f, 0.0f, 1.0f, 0.5f), 1e-7f);
}

TEST(Quaternion, SlerpFollowsTheLongArcWhenTheDotIsNegative) {
  const Quaternion q1(1.0f, 0.0f, 0.0f, 0.0f);
  const Quaternion q2(-0.6f, 0.8f, 0.0f, 0.0f);  // dot -0.6: q2 is not flipped
  Quaternion r{};
  r.slerp(q1, q2, 0.5f, kSlerpEpsilon);
  // omega is about 2.214, so both weights are sin(1.107) / sin(2.214), about 1.118. That gives w =
  // 1.118 * 0.4 = 0.447 and x = 1.118 * 0.8 = 0.894.
  const double omega = std::acos(-0.6);
  const double s = std::sin(0.5 * omega) / std::sin(omega);
  EXPECT_NEAR(r.w, s * (1.0 - 0.6f), 1e-7);
  EXPECT_NEAR(r.x, s * 0.8f, 1e-7);
  EXPECT_GT(r.x, 0.0f);  // the short arc through -q2 would give a negative x
}

TEST(Quaternion, SlerpMayWriteIntoAnInput) {
  Quaternion q1 = fromAxisAngle(0.0f, 1.0f, 0.0f, 0.2f);
  const Quaternion q2 = fromAxisAngle(0.0f, 1.0f, 0.0f, 1.0f);
  // The receiver is also the first input, and at t = 1 the second input must come back without any
  // rounding.
  q1.slerp(q1, q2, 1.0f, kSlerpEpsilon);
  expectBits(q1, q2);
}

}  // namespace
}  // namespace kro
