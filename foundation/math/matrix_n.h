// Dense row-major float matrix of any size, with the operations the physics link
// solver needs to assemble and solve its constraint systems.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

struct MatrixNSolveWork;

struct MatrixN {
  float* data = nullptr;  // rows * cols floats, element (r, c) at data[r * cols + c]; null when empty
  int32_t rows = 0;
  int32_t cols = 0;

  MatrixN() = default;
  ~MatrixN() { release(); }
  MatrixN(const MatrixN&) = delete;
  MatrixN& operator=(const MatrixN&) = delete;

  // Reallocates only when the element count changes; every element becomes 0.
  void resize(int32_t newRows, int32_t newCols);
  void setZero();
  void scale(float s);
  // Copies src with its top-left element at (row, col). A block that does not
  // fit inside this matrix is refused and nothing is written.
  void setBlock(int32_t row, int32_t col, const MatrixN& src);
  // Frees the elements; the matrix is empty (0 x 0) afterwards.
  void release();

  // A new cols x rows matrix; the caller owns it and deletes it.
  MatrixN* transposed() const;

  // 4 x 6 block of a point link at r = (x, y, z) with weight w: rows 0..2 are
  // [w*S(r) | w*I], row 3 is (x, y, z, 0, 0, 0), where S(v) is the negated
  // cross-product matrix of v.
  void setConstraintBlock4x6(float x, float y, float z, float w);
  // 5 x 6 block of a hinge: rows 0..2 as the 4 x 6 block, rows 3 and 4 two rows
  // of w*S(a) chosen by the largest component of the hinge normal n.
  void setConstraintBlock5x6(float x, float y, float z, float ax, float ay, float az, float nx,
                             float ny, float nz, float w);

  // Solves this * x = b by Gaussian elimination with partial pivoting and returns
  // x as a new n x 1 matrix that the caller owns. Null when this is not square,
  // b is not n x 1, or a pivot is zero (singular system).
  MatrixN* solve(const MatrixN& b) const;
  // The same elimination into x (resized to n x 1), with the working storage
  // kept by the caller so that repeated solves of one size allocate nothing.
  // False where solve gives null; x is then unspecified.
  bool solveInto(const MatrixN& b, MatrixN& x, MatrixNSolveWork& work) const;
};

// Storage of solveInto: the augmented system, the non-zero columns of the
// current pivot row and the rows below it with an entry in the pivot column.
struct MatrixNSolveWork {
  MatrixN augmented;
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
};

}  // namespace kro
