/*
 * Checks Matrix4 against values worked out by hand, under the row-vector convention: a point is
 * multiplied from the left, translation sits in row 3, and a later operation acts after an earlier
 * one. A typical test fills a matrix through identity() or fromRows(), runs one operation, then
 * compares the elements or sends a point through transformPoint(). Results that come out exact in
 * single precision are compared for equality, the others within a small tolerance. The align
 * operations also read the global up vector, so a test that changes it has to put (0, -1, 0) back.
 */
#include "foundation/math/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/math/math_globals.h"
#include "tests/foundation/math/point_tolerances.h"

namespace kro {
namespace {

// Default construction writes nothing, so the tests declare matrices as Matrix4 m{} to start from
// zeros.
static_assert(std::is_trivially_default_constructible_v<Matrix4>);
// Sixteen floats and no padding, which lets a memcmp of two matrices compare elements and nothing
// else.
static_assert(sizeof(Matrix4) == 64);

Matrix4 identity() {
  Matrix4 m{};
  m.setIdentity();
  return m;
}

// The outer index is the row, so a table in a test reads as the matrix is laid out, with the
// translation in its last row.
Matrix4 fromRows(const float (&rows)[4][4]) {
  Matrix4 m{};
  std::memcpy(m.m, rows, sizeof m.m);
  return m;
}

// Row vector (x, y, z, w) times m, for the checks that need the fourth column.
void transform4(const float (&p)[4], const Matrix4& m, float (&out)[4]) {
  for (int c = 0; c < 4; ++c)
    out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + p[3] * m.m[3][c];
}

// Compares by value: +0 and -0 count as equal, so the expected tables need not predict the sign of
// a zero, while a NaN on either side fails.
void expectExact(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], b.m[r][c]) << r << "," << c;
}

void expectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

void expectPointNear(const Vec3& p, float x, float y, float z, float tolerance) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TEST(Matrix4, SetAndSetTransposed) {
  Matrix4 m{};
  // Sixteen different values, so an element stored in the wrong place shows. After setTransposed()
  // the second argument, 1, must be at m[1][0] instead of m[0][1].
  m.set(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], static_cast<float>(i));
  m.setTransposed(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], static_cast<float>(4 * c + r));
}

TEST(Matrix4, TranslateAfterIdentity) {
  Matrix4 m = identity();
  m.translate(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(m.m[3][0], 1.0f);
  EXPECT_EQ(m.m[3][1], 2.0f);
  EXPECT_EQ(m.m[3][2], 3.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  const Vec3 p = transformPoint(Vec3(0.0f, 0.0f, 0.0f), m);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_EQ(p.z, 3.0f);
}

// Only x, y and z are formed: x = 1 * 1 + 10 = 11, y = 2 + 20 = 22, z = 3 + 30 = 33. Column 3
// would give w = 5 + 6 + 7 + 8 = 26.
TEST(Matrix4, TransformPointIgnoresColumnThree) {
  const float kRows[4][4] = {{1, 0, 0, 5}, {0, 2, 0, 6}, {0, 0, 3, 7}, {10, 20, 30, 8}};
  const Vec3 p = transformPoint(Vec3(1.0f, 1.0f, 1.0f), fromRows(kRows));
  EXPECT_EQ(p.x, 11.0f);  // nothing is divided by the w that column 3 would give
  EXPECT_EQ(p.y, 22.0f);
  EXPECT_EQ(p.z, 33.0f);
}

TEST(Matrix4, TheOperationCalledLastActsLast) {
  Matrix4 m = identity();
  m.translate(1.0f, 0.0f, 0.0f);
  m.rotateEulerDegrees(0.0f, 0.0f, 90.0f);
  // The origin is first moved to (1, 0, 0) and then turned to (0, -1, 0). In the opposite order
  // the turn would leave it in place and it would end at (1, 0, 0).
  expectPointNear(transformPoint(Vec3(0.0f, 0.0f, 0.0f), m), 0.0f, -1.0f, 0.0f, 1e-6f);

  Matrix4 s = identity();
  s.translate(1.0f, 2.0f, 3.0f);
  s.scale(2.0f, 3.0f, 4.0f);
  // Translation comes before the scale, so it is scaled too: (1 + 1) * 2 = 4, (1 + 2) * 3 = 9, (1
  // + 3) * 4 = 16.
  const Vec3 p = transformPoint(Vec3(1.0f, 1.0f, 1.0f), s);
  EXPECT_EQ(p.x, 4.0f);
  EXPECT_EQ(p.y, 9.0f);
  EXPECT_EQ(p.z, 16.0f);
}

// The two rotation families turn in opposite senses. A positive 90 degrees about x takes +y to +z
// with rotateAxis() but to -z with rotateEulerDegrees().
TEST(Matrix4, RotationDirections) {
  Matrix4 axis = identity();
  axis.rotateAxis(1.0f, 0.0f, 0.0f, 90.0f);
  expectPointNear(transformPoint(Vec3(0.0f, 1.0f, 0.0f), axis), 0.0f, 0.0f, 1.0f, 1e-6f);

  Matrix4 euler = identity();
  euler.rotateEulerDegrees(90.0f, 0.0f, 0.0f);
  expectPointNear(transformPoint(Vec3(0.0f, 1.0f, 0.0f), euler), 0.0f, 0.0f, -1.0f, 1e-6f);
}

// One Euler call stands for three axis rotations applied in the order x, y, z, each with its angle
// negated. The first two rows use one angle and so check the sign; the third uses three angles and
// so checks the order as well.
TEST(Matrix4, EulerDegreesEqualAxisRotationsInOrder) {
  const float kAngles[][3] = {{35.0f, 0.0f, 0.0f}, {0.0f, -70.0f, 0.0f}, {12.0f, 34.0f, 56.0f}};
  for (const auto& a : kAngles) {
    Matrix4 euler = identity();
    euler.rotateEulerDegrees(a[0], a[1], a[2]);
    Matrix4 axes = identity();
    axes.rotateAxis(1.0f, 0.0f, 0.0f, -a[0]);
    axes.rotateAxis(0.0f, 1.0f, 0.0f, -a[1]);
    axes.rotateAxis(0.0f, 0.0f, 1.0f, -a[2]);
    expectNear(euler, axes, 2e-6f);
  }
}

// The comparison is bit for bit, so the degrees must be multiplied by this float constant in
// single precision. A conversion carried out in double could round differently and fail here, even
// though the angles would be nearly the same.
TEST(Matrix4, EulerDegreesConvertWithTheSinglePrecisionFactor) {
  Matrix4 degrees = identity();
  degrees.rotateEulerDegrees(30.0f, 40.0f, 50.0f);
  Matrix4 radians = identity();
  radians.rotateEulerRadians(30.0f * 0.017453292f, 40.0f * 0.017453292f, 50.0f * 0.017453292f);
  EXPECT_EQ(std::memcmp(&degrees, &radians, sizeof degrees), 0);
}

// Direction (0, 1, 0) is exactly opposite the default up vector, so their cross product is zero
// and gives no side. The expected rows show the replacement: d = (0, 1, 0), up' = (0, 0, -1), side
// = d x up' = (-1, 0, 0), then the position in row 3.
TEST(Matrix4, AlignOperationsUseTheRotatedUpVectorWhenParallel) {
  Matrix4 m = identity();
  m.alignXToDirection(4.0f, 5.0f, 6.0f, 0.0f, 1.0f, 0.0f);
  const float kExpected[4][4] = {
      {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {4.0f, 5.0f, 6.0f, 1.0f}};
  expectExact(m, fromRows(kExpected));
}

TEST(Matrix4, AlignRowOrderPerAxis) {
  // Direction (0, 0, 2): d = (0, 0, 1), up' = (0, -1, 0), side = d x up' = (1, 0, 0).
  const float d[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  const float up[4] = {0.0f, -1.0f, 0.0f, 0.0f};
  const float side[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  const float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
  struct Case {
    // The three align methods share one signature, position then direction, so a single loop can
    // call them through a member pointer.
    void (Matrix4::*align)(float, float, float, float, float, float);
    const float* rows[3];
  };
  // The axis in the method's name picks the row that receives d; up' and side follow in cyclic
  // order. As side = d x up', each arrangement keeps determinant +1, a rotation without mirroring.
  const Case kCases[] = {{&Matrix4::alignXToDirection, {d, up, side}},
                         {&Matrix4::alignYToDirection, {side, d, up}},
                         {&Matrix4::alignZToDirection, {up, side, d}}};
  for (const Case& c : kCases) {
    Matrix4 m = identity();
    (m.*c.align)(1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 2.0f);
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col)
        EXPECT_EQ(m.m[r][col], r < 3 ? c.rows[r][col] : position[col]) << r << "," << col;
  }
}

TEST(Matrix4, AlignComposesAfterTheReceiver) {
  // The receiver is not overwritten: its translation acts first, and the aligned frame then acts
  // on the moved point.
  Matrix4 m = identity();
  m.translate(1.0f, 0.0f, 0.0f);
  m.alignZToDirection(0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 1.0f);
  // (1, 0, 0) is the row up' = (0, -1, 0) of B, then placed at (0, 0, 10).
  const Vec3 p = transformPoint(Vec3(0.0f, 0.0f, 0.0f), m);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, -1.0f);
  EXPECT_EQ(p.z, 10.0f);
}

TEST(Matrix4, AlignReadsTheUpVectorAtCallTime) {
  setUpVector(1.0f, 0.0f, 0.0f);
  Matrix4 m = identity();
  m.alignZToDirection(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  // The up vector is a global shared by the tests in this process, so the default goes back before
  // anything is checked.
  setUpVector(0.0f, -1.0f, 0.0f);
  EXPECT_EQ(m.m[0][0], 1.0f);  // row 0 is up' = (1, 0, 0)
  EXPECT_EQ(m.m[1][1], 1.0f);  // side = (0, 0, 1) x (1, 0, 0) = (0, 1, 0)
}

TEST(Matrix4, CameraViewMapsPointsOntoSideUpAndDirection) {
  struct Case {
    Vec3 eye, direction, point, expected;
  };
  // With up' perpendicular to the direction d and side = d x up', a point maps to (side . q, -(up'
  // . q), d . q), where q is the point minus the eye. Example: d = (0, -1, 0), up' = (1, 0, 0) and
  // q = (1, 0, 0) give (0, -1, 0). The -2 and 3 in the directions show that their length has no
  // effect.
  const Case kCases[] = {
      // Default up, looking along +z: the identity up to cos 90.
      {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 2, 3), Vec3(1, 2, 3)},
      {Vec3(5, 0, 0), Vec3(0, 0, 1), Vec3(5, 0, 7), Vec3(0, 0, 7)},
      // Looking along the up vector: up' = (1, 0, 0), side = (0, 0, 1).
      {Vec3(0, 0, 0), Vec3(0, -2, 0), Vec3(1, 0, 0), Vec3(0, -1, 0)},
      {Vec3(0, 0, 0), Vec3(0, -2, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)},
      {Vec3(0, 0, 0), Vec3(0, -2, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)},
      // Looking against it: up' = (-1, 0, 0).
      {Vec3(0, 0, 0), Vec3(0, 3, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
  };
  for (const Case& c : kCases) {
    // A zero matrix is enough here, since setCameraView() replaces the contents instead of
    // composing with them.
    Matrix4 m{};
    m.setCameraView(c.eye.x, c.eye.y, c.eye.z, c.direction.x, c.direction.y, c.direction.z, 0.0f,
                    kPlainPointTolerance);
    expectPointNear(transformPoint(c.point, m), c.expected.x, c.expected.y, c.expected.z, 1e-6f);
  }
}

// With this eye and direction the unrolled view is the identity, so what remains is the roll: 90
// degrees takes +x to -y, the same sense as the Euler rotation about z.
TEST(Matrix4, CameraViewRollTurnsAboutTheViewAxis) {
  Matrix4 m{};
  m.setCameraView(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 90.0f, kPlainPointTolerance);
  expectPointNear(transformPoint(Vec3(1.0f, 0.0f, 0.0f), m), 0.0f, -1.0f, 0.0f, 1e-6f);
}

TEST(Matrix4, Reflection) {
  Matrix4 m{};
  // The plane is given as a, b, c, d with ax + by + cz + d = 0. The point at y = 5 lies 5 - 2 = 3
  // above it and lands 3 below, at y = 5 - 2 * 3 = -1.
  m.setReflection(0.0f, 1.0f, 0.0f, -2.0f);  // the plane y = 2
  const Vec3 p = transformPoint(Vec3(3.0f, 5.0f, -1.0f), m);
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, -1.0f);
  EXPECT_EQ(p.z, -1.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  EXPECT_EQ(m.m[0][3] + m.m[1][3] + m.m[2][3], 0.0f);
}

TEST(Matrix4, ShadowProjection) {
  struct Case {
    float light[4], plane[4], point[4], expected[4];
  };
  // The result is k * point - (plane . point) * light, with k = plane . light. For the point light
  // k = 10 and plane . point = 5, so 10 * (1, 5, 0, 1) - 5 * (0, 10, 0, 1) = (10, 0, 0, 5). The
  // output is homogeneous, which is why transform4() is used and w is checked.
  const Case kCases[] = {
      // Directional light straight down onto y = 0.
      {{0, 1, 0, 0}, {0, 1, 0, 0}, {1, 5, 2, 1}, {1, 0, 2, 1}},
      // Point light at (0, 10, 0): (1, 5, 0) lands on (2, 0, 0), i.e. (10, 0, 0, 5).
      {{0, 10, 0, 1}, {0, 1, 0, 0}, {1, 5, 0, 1}, {10, 0, 0, 5}},
  };
  for (const Case& c : kCases) {
    Matrix4 m{};
    m.setShadowProjection(c.light[0], c.light[1], c.light[2], c.light[3], c.plane[0], c.plane[1],
                          c.plane[2], c.plane[3]);
    float out[4] = {};
    transform4(c.point, m, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << i;
  }
}

// Element [r][c] is -plane[r] * light[c], plus k on the diagonal. Distinct primes make a swap of
// the two vectors visible: [0][1] is -11 * 3 = -33 while [1][0] is -13 * 2 = -26.
TEST(Matrix4, ShadowProjectionTakesRowsFromThePlaneAndColumnsFromTheLight) {
  Matrix4 m{};
  m.setShadowProjection(2.0f, 3.0f, 5.0f, 7.0f, 11.0f, 13.0f, 17.0f, 19.0f);
  const float k = 11.0f * 2.0f + 13.0f * 3.0f + 17.0f * 5.0f + 19.0f * 7.0f;
  const float row0[4] = {k - 22.0f, -33.0f, -55.0f, -77.0f};
  const float column0[4] = {k - 22.0f, -26.0f, -34.0f, -38.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.m[0][i], row0[i]);
    EXPECT_EQ(m.m[i][0], column0[i]);
  }
}

TEST(Matrix4, InverseCases) {
  // Zeros on the diagonal rule out an inverse that divides by diagonal elements without exchanging
  // rows. The inverse of a permutation is its transpose.
  const float kPermutation[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
  const float kPermutationInverse[4][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};
  Matrix4 inverse{};
  inverse.setInverse(fromRows(kPermutation));
  expectExact(inverse, fromRows(kPermutationInverse));

  inverse.setInverse(identity());
  expectExact(inverse, identity());

  // The inverse translation is the negated one times the inverse scales: -8 * 0.5 = -4, 4 * 0.25 =
  // 1, -1 * 2 = -2. Powers of two keep this exact.
  const float kScaled[4][4] = {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 0.5f, 0}, {8, -4, 1, 1}};
  const float kScaledInverse[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 2, 0}, {-4, 1, -2, 1}};
  inverse.setInverse(fromRows(kScaled));
  expectExact(inverse, fromRows(kScaledInverse));
}

TEST(Matrix4, InverseOfAGeneralTransform) {
  Matrix4 m = identity();
  m.rotateEulerDegrees(20.0f, -35.0f, 80.0f);
  m.scale(2.0f, 0.5f, 3.0f);
  m.translate(4.0f, -5.0f, 6.0f);
  Matrix4 inverse{};
  inverse.setInverse(m);
  expectNear(multiplyMatrices(m, inverse), identity(), 2e-6f);
  inverse.setInverse(inverse);  // the argument is a copy: may be the receiver
  expectNear(inverse, m, 1e-5f);
}

// Singular input is neither rejected nor reported; the caller gets infinities or NaNs in the
// elements.
TEST(Matrix4, InverseOfASingularMatrixGivesIeeeResults) {
  Matrix4 zero{};
  Matrix4 inverse{};
  inverse.setInverse(zero);
  EXPECT_FALSE(std::isfinite(inverse.m[0][0]));
}

TEST(Matrix4, InverseTranspose3x3) {
  Matrix4 scaled = identity();
  scaled.scale(2.0f, 4.0f, 8.0f);
  scaled.translate(1.0f, 2.0f, 3.0f);
  scaled.m[0][3] = 7.0f;  // column 3 and row 3 do not take part
  Matrix4 n{};
  n.setInverseTranspose3x3(scaled);
  const float kExpected[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {0, 0, 0, 1}};
  expectExact(n, fromRows(kExpected));

  Matrix4 rotation = identity();
  rotation.rotateAxis(0.6f, 0.0f, 0.8f, 37.0f);
  n.setInverseTranspose3x3(rotation);
  expectNear(n, rotation, 1e-6f);  // a rotation is its own inverse transpose

  // The inverse of this shear has -2 at [0][1], and transposing moves it to [1][0]. The scale and
  // the rotation above could not reveal a forgotten transpose of this kind.
  const float kSheared[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  n.setInverseTranspose3x3(fromRows(kSheared));
  const float kShearedExpected[4][4] = {{1, 0, 0, 0}, {-2, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  expectExact(n, fromRows(kShearedExpected));

  n.setInverseTranspose3x3(Matrix4{});
  EXPECT_FALSE(std::isfinite(n.m[0][0]));
}

// Sums the squares of all four columns in rows 0 to 2 and leaves out the translation row. The last
// check is 3 from the diagonal, plus 2 * 2, plus 3 * 3, which makes 16.
TEST(Matrix4, RowsSquaredNorm) {
  EXPECT_EQ(identity().rowsSquaredNorm(), 3.0f);
  Matrix4 m = identity();
  m.translate(5.0f, 6.0f, 7.0f);
  EXPECT_EQ(m.rowsSquaredNorm(), 3.0f);
  m.m[0][3] = 2.0f;  // column 3 of rows 0..2 counts
  m.m[2][1] = 3.0f;
  EXPECT_EQ(m.rowsSquaredNorm(), 16.0f);
}

}  // namespace
}  // namespace kro
