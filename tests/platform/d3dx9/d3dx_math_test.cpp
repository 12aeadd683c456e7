/*
 * Checks the D3DX matrix helpers against values worked out by hand, under the row-vector
 * convention where translation sits in the fourth row. Results that are exact in float are
 * compared with EXPECT_EQ, and those that pass through division or trigonometry get a tolerance.
 */
#include "platform/d3dx9/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kro {
namespace {

D3DXMATRIX fromRows(const float (&v)[16]) {
  D3DXMATRIX m{};
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[i];
  return m;
}

TEST(D3dxMath, MultiplyAppliesTheLeftMatrixFirstAndMayAlias) {
  D3DXMATRIX scale{};
  D3DXMatrixIdentity(&scale);
  scale._11 = 2.0f;
  D3DXMATRIX translate{};
  D3DXMatrixIdentity(&translate);
  translate._41 = 5.0f;
  D3DXMATRIX r{};
  D3DXMatrixMultiply(&r, &scale, &translate);
  // Row vector (1, 0, 0, 1): scaled to 2, then moved to 7.
  EXPECT_EQ(r._11 * 1.0f + r._41, 7.0f);
  // With the output aliasing the left operand, writing elements before all the inputs are read
  // would corrupt later sums.
  D3DXMatrixMultiply(&scale, &scale, &translate);
  EXPECT_EQ(scale._41, 5.0f);
  EXPECT_EQ(scale._11, 2.0f);
}

TEST(D3dxMath, InverseTimesMatrixIsIdentity) {
  // The last column is 0, 0, 0, 1, so the determinant is that of the upper 3x3: 2*(3*4 - 0*1) +
  // 1*(1*1 - 3*0) = 25.
  const D3DXMATRIX m = fromRows({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1});
  D3DXMATRIX inv{};
  float det = 0.0f;
  ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
  EXPECT_NEAR(det, 25.0f, 1e-4f);
  D3DXMATRIX product{};
  D3DXMatrixMultiply(&product, &m, &inv);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
  }
  // The determinant argument may be null, and out may be the input.
  D3DXMATRIX same = m;
  ASSERT_NE(D3DXMatrixInverse(&same, nullptr, &same), nullptr);
  EXPECT_NEAR(same._11, inv._11, 1e-6f);
}

TEST(D3dxMath, SingularMatrixHasNoInverse) {
  // Row two is twice row one, which makes the determinant exactly zero.
  const D3DXMATRIX m = fromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
  // The nines are a marker: a failed inverse must report the determinant yet leave the output
  // untouched.
  D3DXMATRIX out = fromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  float det = 1.0f;
  EXPECT_EQ(D3DXMatrixInverse(&out, &det, &m), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(out._11, 9.0f);
}

TEST(D3dxMath, PerspectiveMapsNearToZeroAndFarToOne) {
  D3DXMATRIX p{};
  D3DXMatrixPerspectiveFovLH(&p, 3.14159265f / 2.0f, 4.0f / 3.0f, 1.0f, 100.0f);
  EXPECT_NEAR(p._22, 1.0f, 1e-6f);
  EXPECT_NEAR(p._11, 0.75f, 1e-6f);
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_EQ(p._44, 0.0f);
  for (float z : {1.0f, 100.0f}) {
    // With near 1 and far 100, _33 is 100/99 and _43 is -100/99, so z = 1 gives 0 and z = 100
    // gives 100/100 = 1 after the divide.
    const float clipZ = z * p._33 + p._43;
    const float clipW = z * p._34;
    EXPECT_NEAR(clipZ / clipW, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
  }
}

}  // namespace
}  // namespace kro
