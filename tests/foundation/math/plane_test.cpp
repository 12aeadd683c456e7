/*
 * Checks that normalising a plane divides a, b, c and d by the length of the normal, and that
 * distance() is then the signed a*x + b*y + c*z + d.
 */
#include "foundation/math/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace kro {
namespace {

static_assert(std::is_trivially_default_constructible_v<Plane>);
static_assert(std::is_trivially_default_constructible_v<PlaneD>);

TEST(Plane, NormalizeScalesAllFour) {
  Plane p(0.0f, 0.0f, 2.0f, 4.0f);
  p.normalize();
  EXPECT_EQ(p.a, 0.0f);
  EXPECT_EQ(p.c, 1.0f);
  EXPECT_EQ(p.d, 2.0f);
  EXPECT_EQ(p.distance(7.0f, -3.0f, 1.0f), 3.0f);
}

TEST(Plane, ZeroNormalLeavesThePlaneExactlyAsItWas) {
  // The -0 is there to show that nothing is written: 0 and -0 compare equal, so only signbit can
  // tell.
  Plane p(0.0f, -0.0f, 0.0f, 5.0f);
  p.normalize();
  EXPECT_EQ(p.a, 0.0f);
  EXPECT_TRUE(std::signbit(p.b));
  EXPECT_EQ(p.c, 0.0f);
  EXPECT_EQ(p.d, 5.0f);
}

TEST(Plane, DistanceIsSignedAndAffine) {
  const Plane p(1.0f, 0.0f, 0.0f, -2.0f);
  EXPECT_EQ(p.distance(5.0f, 9.0f, 9.0f), 3.0f);
  EXPECT_EQ(p.distance(0.0f, 0.0f, 0.0f), -2.0f);
}

TEST(PlaneD, SetAndNormalizeInDouble) {
  PlaneD p{};
  p.set(3.0, 0.0, 4.0, 10.0);
  p.normalize();
  EXPECT_DOUBLE_EQ(p.a, 0.6);
  EXPECT_DOUBLE_EQ(p.c, 0.8);
  EXPECT_DOUBLE_EQ(p.d, 2.0);
}

// Unlike Plane, PlaneD has no guard for a zero normal, and the division by zero reaches the caller
// as NaN and infinity.
TEST(PlaneD, ZeroNormalGivesNaN) {
  PlaneD p(0.0, 0.0, 0.0, 1.0);
  p.normalize();
  EXPECT_TRUE(std::isnan(p.a));
  EXPECT_TRUE(std::isinf(p.d));
}

}  // namespace
}  // namespace kro
