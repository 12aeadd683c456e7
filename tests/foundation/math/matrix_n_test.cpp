/*
 * Checks MatrixN, a heap-backed matrix of run-time size stored row by row: its buffer handling,
 * block copies, transposition, the two constraint blocks and the linear solver. Inputs are mostly
 * built with resize(), which leaves zeros, and then written through data. transposed() and solve()
 * return a new matrix that the caller owns, so the tests wrap the result in Owned. The last test
 * compares the solver with a separate dense elimination and with solveInto(), which writes to
 * storage the caller keeps.
 */
#include "foundation/math/matrix_n.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/foundation/math/dense_elimination.h"

namespace kro {
namespace {

// Empties the matrix before deleting the object. unique_ptr does not call its deleter on a null
// pointer, so an Owned may also hold the nullptr that solve() returns on failure.
struct Deleter {
  void operator()(MatrixN* m) const {
    m->release();
    delete m;
  }
};
using Owned = std::unique_ptr<MatrixN, Deleter>;

// values must hold at least rows * cols floats in row order. resize() has to come first, since it
// allocates the buffer and clears it.
void fillMatrix(MatrixN& m, int32_t rows, int32_t cols, const float* values) {
  m.resize(rows, cols);
  for (int32_t i = 0; i < rows * cols; ++i) m.data[i] = values[i];
}

// Stepping by m.cols makes this right for non-square shapes; the indices are not checked.
float at(const MatrixN& m, int32_t r, int32_t c) { return m.data[r * m.cols + c]; }

TEST(MatrixN, StartsEmpty) {
  const MatrixN m;
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.cols, 0);
}

TEST(MatrixN, ResizeZeroFillsAndKeepsABufferOfTheSameCount) {
  MatrixN m;
  m.resize(4, 6);
  ASSERT_NE(m.data, nullptr);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(m.data[i], 0.0f);
  // The buffer is filled with non-zero values first, so that the zeros after the next resize prove
  // it was cleared and not just kept. 4 x 6 and 6 x 4 both need 24 elements, which is why the
  // pointer must stay the same.
  for (int i = 0; i < 24; ++i) m.data[i] = 1.0f + i;
  const float* buffer = m.data;
  m.resize(6, 4);
  EXPECT_EQ(m.data, buffer);
  EXPECT_EQ(m.rows, 6);
  EXPECT_EQ(m.cols, 4);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(m.data[i], 0.0f);
  m.resize(10, 10);  // a new count: every element of the new buffer is written
  for (int i = 0; i < 100; ++i) EXPECT_EQ(m.data[i], 0.0f);
  m.resize(0, 0);
  EXPECT_EQ(m.data, nullptr);
}

TEST(MatrixN, ScaleSetZeroAndRelease) {
  MatrixN m;
  const float values[] = {1, -2, 3, 0.5f, 8, -0.25f};
  fillMatrix(m, 2, 3, values);
  m.scale(2.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.data[i], values[i] * 2.0f);
  m.setZero();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.data[i], 0.0f);
  // Releasing returns the matrix to its initial empty state, from which it can be scaled without
  // effect and sized again.
  m.release();
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.cols, 0);
  m.scale(3.0f);  // nothing to do on an empty matrix
  m.resize(1, 2);
  EXPECT_EQ(m.data[1], 0.0f);
}

TEST(MatrixN, SetBlockCopiesIntoTheLowerRightQuarter) {
  MatrixN identity;
  identity.resize(6, 6);
  for (int i = 0; i < 6; ++i) identity.data[i * 6 + i] = 1.0f;
  MatrixN m;
  m.resize(12, 12);
  // 6 + 6 = 12, so the block ends exactly at the last row and column, the furthest place that
  // still fits.
  m.setBlock(6, 6, identity);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) EXPECT_EQ(at(m, r, c), (r == c && r >= 6) ? 1.0f : 0.0f) << r << "," << c;
}

TEST(MatrixN, SetBlockRefusesABlockThatDoesNotFit) {
  MatrixN block;
  block.resize(6, 6);
  for (int i = 0; i < 36; ++i) block.data[i] = 7.0f;
  // Each place breaks a bound: 7 + 6 = 13 passes the end by one, 12 starts beyond it, -1 lies
  // before it, and 100000 is far outside. The refusal is complete: not even the part that would
  // fit is copied.
  const int32_t kPlaces[][2] = {{7, 6}, {6, 7}, {12, 0}, {-1, 0}, {0, -1}, {100000, 100000}};
  for (const auto& place : kPlaces) {
    MatrixN m;
    m.resize(12, 12);
    m.setBlock(place[0], place[1], block);
    for (int i = 0; i < 144; ++i) ASSERT_EQ(m.data[i], 0.0f) << place[0] << "," << place[1];
  }
  // One column fits but 13 rows do not, so each dimension has to be tested by itself.
  MatrixN tooBig;
  tooBig.resize(13, 1);
  MatrixN m;
  m.resize(12, 12);
  m.setBlock(0, 0, tooBig);
  MatrixN empty;
  m.setBlock(0, 0, empty);  // an empty source changes nothing
  empty.setBlock(0, 0, block);  // nor does an empty target
  EXPECT_EQ(empty.data, nullptr);
}

TEST(MatrixN, TransposedCases) {
  // A single row becomes a single column with its elements in the same order in memory.
  MatrixN row;
  const float values[] = {1, 2, 3};
  fillMatrix(row, 1, 3, values);
  Owned column(row.transposed());
  ASSERT_EQ(column->rows, 3);
  ASSERT_EQ(column->cols, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(column->data[i], values[i]);

  MatrixN m;
  const float wide[] = {1, 2, 3, 4, 5, 6};
  fillMatrix(m, 2, 3, wide);
  Owned t(m.transposed());
  ASSERT_EQ(t->rows, 3);
  ASSERT_EQ(t->cols, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(at(*t, c, r), at(m, r, c));
}

TEST(MatrixN, TransposedOfMoreRowsThanTheOffsetTableHolds) {
  // Past 4352 rows the offsets are computed, never written beyond the table.
  MatrixN m;
  m.resize(5000, 3);
  // Whole numbers up to 14999 are exact in a float, so each element has its own value and a wrong
  // offset cannot go unnoticed.
  for (int32_t i = 0; i < 15000; ++i) m.data[i] = static_cast<float>(i);
  Owned t(m.transposed());
  ASSERT_EQ(t->rows, 3);
  ASSERT_EQ(t->cols, 5000);
  for (int32_t r = 0; r < 5000; ++r)
    for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(at(*t, c, r), static_cast<float>(r * 3 + c));
}

// For a = (2, 3, 5) and w = -1 the left 3 x 3 part is w times the matrix whose rows are (0, az,
// -ay), (-az, 0, ax), (ay, -ax, 0): row 0 is -1 * (0, 5, -3) = (0, -5, 3). Columns 3 to 5 carry w
// on the diagonal, and row 3 holds a itself, not multiplied by w.
TEST(MatrixN, ConstraintBlock4x6) {
  MatrixN m;
  m.setConstraintBlock4x6(2.0f, 3.0f, 5.0f, -1.0f);
  ASSERT_EQ(m.rows, 4);
  ASSERT_EQ(m.cols, 6);
  const float kExpected[4][6] = {{0, -5, 3, -1, 0, 0},
                                 {5, 0, -2, 0, -1, 0},
                                 {-3, 2, 0, 0, 0, -1},
                                 {2, 3, 5, 0, 0, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(at(m, r, c), kExpected[r][c]) << r << "," << c;
}

TEST(MatrixN, ConstraintBlock5x6PicksRowsByTheLargestNormalComponent) {
  const float ax = 2.0f, ay = 3.0f, az = 5.0f, w = 2.0f;
  // Rows of w*S(a): (0, w az, -w ay), (-w az, 0, w ax), (w ay, -w ax, 0).
  const float s0[3] = {0, w * az, -w * ay};
  const float s1[3] = {-w * az, 0, w * ax};
  const float s2[3] = {w * ay, -w * ax, 0};
  struct Case {
    float nx, ny, nz;
    const float* row3;
    const float* row4;
  };
  // Rows 3 and 4 are two of the three rows of w*S(a); the one left out belongs to the component of
  // n with the largest magnitude. A dominant z drops s2, a dominant y drops s1, and a dominant x
  // or a tie drops s0. The case -3 shows that the sign does not count.
  const Case kCases[] = {
      {0, 0, 1, s0, s1},  {0, 0, -3, s0, s1}, {0, 1, 0, s0, s2},
      {1, 0, 0, s2, s1},  {1, 1, 1, s2, s1},  {0, 2, 2, s2, s1},  // ties fall to the last rule
  };
  for (const Case& c : kCases) {
    MatrixN m;
    m.setConstraintBlock5x6(1.0f, 1.0f, 1.0f, ax, ay, az, c.nx, c.ny, c.nz, w);
    ASSERT_EQ(m.rows, 5);
    for (int col = 0; col < 6; ++col) {
      EXPECT_EQ(at(m, 3, col), col < 3 ? c.row3[col] : 0.0f) << c.nx << c.ny << c.nz;
      EXPECT_EQ(at(m, 4, col), col < 3 ? c.row4[col] : 0.0f) << c.nx << c.ny << c.nz;
    }
    EXPECT_EQ(at(m, 0, 3), w);  // the point rows are those of the 4 x 6 block
    EXPECT_EQ(at(m, 1, 0), -w);
  }
}

// The first pivot is 0, so elimination cannot start without exchanging rows. The equations read x1
// = 2 and x0 = 3.
TEST(MatrixN, SolveExchangesRowsForAZeroDiagonal) {
  MatrixN a;
  const float swap[] = {0, 1, 1, 0};
  fillMatrix(a, 2, 2, swap);
  MatrixN b;
  const float rhs[] = {2, 3};
  fillMatrix(b, 2, 1, rhs);
  Owned x(a.solve(b));
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->rows, 2);
  ASSERT_EQ(x->cols, 1);
  EXPECT_EQ(x->data[0], 3.0f);
  EXPECT_EQ(x->data[1], 2.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.data[i], swap[i]);  // the caller's matrix is untouched
}

// The exact solution is (2, 3, -1); the first row gives 2 * 2 + 3 + 1 = 8.
TEST(MatrixN, SolveAGeneralSystem) {
  MatrixN a;
  const float values[] = {2, 1, -1, -3, -1, 2, -2, 1, 2};
  fillMatrix(a, 3, 3, values);
  MatrixN b;
  const float rhs[] = {8, -11, -3};
  fillMatrix(b, 3, 1, rhs);
  Owned x(a.solve(b));
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(x->data[0], 2.0f, 1e-5f);
  EXPECT_NEAR(x->data[1], 3.0f, 1e-5f);
  EXPECT_NEAR(x->data[2], -1.0f, 1e-5f);
}

// solve() wants a square matrix and a right side of one column with as many rows; each of the
// first three calls breaks one of these rules.
TEST(MatrixN, SolveReturnsNullForBadShapesAndSingularSystems) {
  MatrixN square;
  const float values[] = {1, 2, 3, 4};
  fillMatrix(square, 2, 2, values);
  MatrixN twoColumns;
  twoColumns.resize(2, 2);
  EXPECT_EQ(square.solve(twoColumns), nullptr);
  MatrixN threeRows;
  threeRows.resize(3, 1);
  EXPECT_EQ(square.solve(threeRows), nullptr);
  MatrixN wide;
  wide.resize(2, 3);
  MatrixN rhs;
  rhs.resize(2, 1);
  EXPECT_EQ(wide.solve(rhs), nullptr);

  // In the first matrix row 1 is twice row 0, so the second pivot becomes exactly 0. The right
  // side is all zeros, which x = 0 would satisfy, yet a singular matrix still yields null.
  const float kSingular[][4] = {{1, 2, 2, 4}, {0, 0, 0, 1}, {0, 0, 0, 0}};
  for (const auto& s : kSingular) {
    MatrixN a;
    fillMatrix(a, 2, 2, s);
    EXPECT_EQ(a.solve(rhs), nullptr);
  }
}

// A block-sparse system shaped like a link chain's: 6 x 6 body blocks on the
// diagonal, constraint rows coupling neighbours, a zero lower-right block. The
// skipping elimination must give the dense elimination's floats, up to the sign
// of a zero, and solveInto must match solve.
TEST(MatrixN, SolveSkipsZerosWithTheDenseResults) {
  const int32_t bodies = 8;
  const int32_t constraintRows = 4 * (bodies - 1);
  // 6 * 8 = 48 body unknowns and 4 * 7 = 28 constraint rows make n = 76.
  const int32_t n = 6 * bodies + constraintRows;
  MatrixN a;
  a.resize(n, n);
  MatrixN b;
  b.resize(n, 1);
  // A fixed seed gives the same system on each run. Unsigned arithmetic wraps by definition, and
  // next() returns a multiple of 1/65536 in [-0.5, 0.5).
  uint32_t seed = 12345u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
  };
  // Diagonal elements lie between 1.5 and 2.5, while the others, confined to the upper left 3 x 3
  // of each block, stay within 0.05 of zero.
  for (int32_t k = 0; k < bodies; ++k)
    for (int32_t r = 0; r < 6; ++r)
      for (int32_t c = 0; c < 6; ++c)
        if (r == c || (r < 3 && c < 3)) a.data[(6 * k + r) * n + 6 * k + c] = r == c ? 2.0f + next() : 0.1f * next();
  for (int32_t link = 0; link + 1 < bodies; ++link)
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t side = 0; side < 2; ++side)
        for (int32_t c = 0; c < 6; ++c) {
          // The fourth row of a constraint has no entries in columns 3 to 5, like row 3 of the 4 x
          // 6 block.
          if (r == 3 && c >= 3) continue;
          const float value = next();
          // Link k couples bodies k and k + 1. For link 0, r = 0, side 1 and c = 2 the value goes
          // to row 48, column 8, and its negative to row 8, column 48.
          const int32_t row = 6 * bodies + 4 * link + r;
          const int32_t col = 6 * (link + side) + c;
          a.data[row * n + col] = value;
          a.data[col * n + row] = -value;
        }
  for (int32_t i = 0; i < n; ++i) b.data[i] = i < 6 * bodies ? next() : 0.0f;

  std::vector<float> dense(n);
  ASSERT_TRUE(denseEliminationSolve(a.data, b.data, n, dense.data()));
  Owned x(a.solve(b));
  ASSERT_NE(x, nullptr);
  MatrixN again;
  MatrixNSolveWork work;
  ASSERT_TRUE(a.solveInto(b, again, work));
  ASSERT_TRUE(a.solveInto(b, again, work));  // the kept storage is reused
  for (int32_t i = 0; i < n; ++i) {
    // == accepts zeros of either sign but no other difference; the memcmp below is stricter and
    // requires solve() and solveInto() to agree in each bit.
    EXPECT_TRUE(x->data[i] == dense[i]) << i << ": " << x->data[i] << " vs " << dense[i];
    EXPECT_EQ(std::memcmp(&x->data[i], &again.data[i], sizeof(float)), 0) << i;
  }
}

}  // namespace
}  // namespace kro
