/*
 * Checks the small vector types, the global up vector and the free float helpers. Many comparisons
 * go through expectVec3Bits(), because the sign of a zero and the last bit of a quotient are part
 * of what is fixed here. setPerpendicularAxis() gets a table of directions and separate tests for
 * its tolerance and its independence of the global up vector. Tests that change that global put
 * (0, -1, 0) back, on which the check of its starting value depends.
 */
#include "foundation/math/vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/math/math_globals.h"
#include "tests/foundation/math/point_tolerances.h"

namespace kro {
namespace {

uint32_t vecBitsOf(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Stricter than EXPECT_EQ on floats: an expected 0.0f does not accept -0.0f.
void expectVec3Bits(const Vec3& v, float x, float y, float z) {
  EXPECT_EQ(vecBitsOf(v.x), vecBitsOf(x));
  EXPECT_EQ(vecBitsOf(v.y), vecBitsOf(y));
  EXPECT_EQ(vecBitsOf(v.z), vecBitsOf(z));
}

static_assert(std::is_trivially_default_constructible_v<Vec2>);
static_assert(std::is_trivially_default_constructible_v<Vec3>);
static_assert(std::is_trivially_default_constructible_v<Vec4>);
static_assert(std::is_trivially_copyable_v<Vec3>);
static_assert(sizeof(Vec3) == 12 && sizeof(Vec4) == 16);
// length() returns double although the components are floats; the check against std::sqrt(3.0)
// further down would fail if the result were rounded to float.
static_assert(std::is_same_v<decltype(Vec3{}.length()), double>);

TEST(Vec, DefaultConstructionLeavesPoolMemoryUnwritten) {
  // The World's vertex pools rely on this: their pages stay untouched until used.
  alignas(Vec3) unsigned char storage[4 * sizeof(Vec3)];
  std::memset(storage, 0xAB, sizeof storage);
  // Without parentheses after Vec3[4] the elements are default-initialised, which writes nothing
  // for a trivial constructor. Vec3[4]() would zero them, and so would a constructor that sets the
  // fields.
  Vec3* pool = new (storage) Vec3[4];
  (void)pool;
  for (const unsigned char byte : storage) ASSERT_EQ(byte, 0xAB);
}

TEST(Vec, BraceInitialisationGivesZeros) {
  const Vec3 v{};
  expectVec3Bits(v, 0.0f, 0.0f, 0.0f);
  const Vec4 w{};
  EXPECT_EQ(w.x + w.y + w.z + w.w, 0.0f);
}

TEST(Vec, UpVectorStartsWithItsStaticValue) {
  expectVec3Bits(upVector, 0.0f, -1.0f, 0.0f);
}

TEST(Vec, SetUpVectorStoresUnnormalised) {
  // Length 2 is stored as given, so a reader of upVector cannot assume a unit vector.
  setUpVector(0.0f, 2.0f, 0.0f);
  expectVec3Bits(upVector, 0.0f, 2.0f, 0.0f);
  setUpVector(0.0f, -1.0f, 0.0f);
}

TEST(Vec3Ops, ByValueResultsLeaveTheReceiver) {
  const Vec3 v(1.0f, 2.0f, 3.0f);
  expectVec3Bits(v.minus(1.0f, 1.0f, 1.0f), 0.0f, 1.0f, 2.0f);
  expectVec3Bits(v.plus(1.0f, -2.0f, 0.5f), 2.0f, 0.0f, 3.5f);
  expectVec3Bits(v.cross(0.0f, 0.0f, 1.0f), 2.0f, -1.0f, 0.0f);
  expectVec3Bits(Vec3(1.0f, 0.0f, 0.0f).cross(0.0f, 1.0f, 0.0f), 0.0f, 0.0f, 1.0f);
  expectVec3Bits(v, 1.0f, 2.0f, 3.0f);
}

TEST(Vec3Ops, DivisionMultipliesByOneReciprocal) {
  // 5 * (1/3) rounds differently from 5 / 3 in single precision.
  const float reciprocal = 1.0f / 3.0f;
  const float byReciprocal = 5.0f * reciprocal;
  // Guards the test itself: if both ways of dividing rounded alike, the checks below could not
  // tell them apart.
  ASSERT_NE(vecBitsOf(byReciprocal), vecBitsOf(5.0f / 3.0f));
  expectVec3Bits(Vec3(5.0f, 3.0f, -6.0f).dividedBy(3.0f), byReciprocal, 3.0f * reciprocal,
                 -6.0f * reciprocal);
  expectVec3Bits(Vec3(5.0f, 3.0f, -6.0f).dividedByInt(3), byReciprocal, 3.0f * reciprocal,
                 -6.0f * reciprocal);
}

// 0 - 0 is +0, whereas a unary minus would turn the first component into -0.
TEST(Vec3Ops, NegateSubtractsFromZero) {
  Vec3 v(0.0f, -0.0f, 2.0f);
  v.negate();
  expectVec3Bits(v, 0.0f, 0.0f, -2.0f);  // both zeros come out as +0
}

TEST(Vec3Ops, LengthAndNormalize) {
  EXPECT_EQ(Vec3(1.0f, 1.0f, 1.0f).length(), std::sqrt(3.0));
  EXPECT_EQ(Vec3(2.0f, 3.0f, 6.0f).lengthSquared(), 49.0f);
  Vec3 v(3.0f, 0.0f, 4.0f);
  v.normalize();
  EXPECT_NEAR(v.x, 0.6f, 1e-7f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_NEAR(v.z, 0.8f, 1e-7f);
  // A zero vector is left as it is, down to the sign of its zeros, instead of becoming NaN.
  Vec3 zero(0.0f, -0.0f, 0.0f);
  zero.normalize();
  expectVec3Bits(zero, 0.0f, -0.0f, 0.0f);
}

TEST(Vec3Ops, SetPerpendicularAxisCases) {
  struct Case {
    float dx, dy, dz;
    int wantSide;
    Vec3 expected;
  };
  // With wantSide 0 the result is the part of (0, -1, 0) perpendicular to the direction,
  // normalised; with 1 it is direction x that vector. For (1, 1, 0) the perpendicular part is
  // (0.5, -0.5, 0), which normalises to (0.7071, -0.7071, 0). A vertical direction leaves no such
  // part, so a fixed horizontal axis stands in, its sign following the direction.
  const Case kCases[] = {
      {0.0f, -1.0f, 0.0f, 0, Vec3(1.0f, 0.0f, 0.0f)},   // along (0, -1, 0)
      {0.0f, 1.0f, 0.0f, 0, Vec3(-1.0f, 0.0f, 0.0f)},   // against it
      {0.0f, -1.0f, 0.0f, 1, Vec3(0.0f, 0.0f, 1.0f)},   // side of the vertical case
      {0.0f, 0.0f, 1.0f, 0, Vec3(0.0f, -1.0f, 0.0f)},
      {0.0f, 0.0f, 1.0f, 1, Vec3(1.0f, 0.0f, 0.0f)},
      {0.0f, 0.0f, 5.0f, 1, Vec3(1.0f, 0.0f, 0.0f)},    // length does not matter
      {0.0f, 0.0f, 0.0f, 0, Vec3(0.0f, -1.0f, 0.0f)},   // zero direction
      {0.0f, 0.0f, 0.0f, 1, Vec3(0.0f, 0.0f, 0.0f)},
      {1.0f, 1.0f, 0.0f, 0, Vec3(0.70710677f, -0.70710677f, 0.0f)},
  };
  for (const Case& c : kCases) {
    Vec3 v{};
    v.setPerpendicularAxis(c.dx, c.dy, c.dz, c.wantSide, kPlainPointTolerance);
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << "," << c.dz << " side " << c.wantSide);
    EXPECT_NEAR(v.x, c.expected.x, 1e-7f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-7f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-7f);
    if (c.dx == 0.0f) {  // the axis-aligned rows are exact
      EXPECT_EQ(v.x, c.expected.x);
      EXPECT_EQ(v.y, c.expected.y);
      EXPECT_EQ(v.z, c.expected.z);
    }
  }
}

TEST(Vec3Ops, SetPerpendicularAxisIgnoresTheGlobalUpVector) {
  // The global is set parallel to the direction under test. Had it been used, no perpendicular
  // part would remain and the result could not be this plain (0, -1, 0) by the ordinary path.
  setUpVector(0.0f, 0.0f, 1.0f);
  Vec3 v{};
  v.setPerpendicularAxis(0.0f, 0.0f, 1.0f, 0, kPlainPointTolerance);
  setUpVector(0.0f, -1.0f, 0.0f);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, -1.0f);
  EXPECT_EQ(v.z, 0.0f);
}

TEST(Vec3Ops, NearlyVerticalUsesThePointTolerance) {
  // dot = 0.999999 is within 1e-5 of vertical but not within 1e-7.
  const float dy = -0.999999f;
  const float dz = 0.0014142f;
  Vec3 v{};
  // 1 - 0.999999 is 1e-6, below the plain tolerance, so the fixed axis (1, 0, 0) is chosen. The
  // fine tolerance keeps the ordinary path: the perpendicular part is about (0, -0.000002,
  // -0.001414), and normalising it gives z close to -1.
  v.setPerpendicularAxis(0.0f, dy, dz, 0, kPlainPointTolerance);
  EXPECT_EQ(v.x, 1.0f);
  v.setPerpendicularAxis(0.0f, dy, dz, 0, kFinePointTolerance);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_NEAR(v.z, -1.0f, 1e-3f);
}

TEST(Vec, FreeHelpers) {
  expectVec3Bits(scaleVec3ByInt(3, 1.0f, -2.0f, 0.5f), 3.0f, -6.0f, 1.5f);
  expectVec3Bits(scaleVec3(0.5f, 1.0f, -2.0f, 4.0f), 0.5f, -1.0f, 2.0f);
  EXPECT_EQ(absFloat(-2.5f), 2.5f);
  EXPECT_EQ(vecBitsOf(absFloat(-0.0f)), vecBitsOf(-0.0f));  // -0 is not below 0
  // 1e300 exceeds the float range, so a detour through float would give infinity.
  EXPECT_EQ(absDouble(-1e300), 1e300);
  EXPECT_EQ(absDouble(3.0), 3.0);
}

TEST(Vec, Vec2AndVec4) {
  Vec2 t{};
  t.set(0.25f, 0.75f);
  EXPECT_EQ(t.x, 0.25f);
  EXPECT_EQ(t.y, 0.75f);
  Vec4 p{};
  p.setPoint(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(p.w, 1.0f);
  // plus() adds w like the other components: 1 + -1 = 0.
  const Vec4 q = p.plus(1.0f, 1.0f, 1.0f, -1.0f);
  EXPECT_EQ(q.x, 2.0f);
  EXPECT_EQ(q.z, 4.0f);
  EXPECT_EQ(q.w, 0.0f);
  p.set(5.0f, 6.0f, 7.0f, 8.0f);
  EXPECT_EQ(p.w, 8.0f);
}

}  // namespace
}  // namespace kro
