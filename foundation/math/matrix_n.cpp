#include "foundation/math/matrix_n.h"

#include "foundation/math/vec.h"

namespace kro {
namespace {

// Row offsets of the matrix being transposed. Rows past the table's room have
// their offsets computed instead, so no size writes beyond it.
constexpr int32_t kRowOffsetCapacity = 4352;
int32_t rowOffsets[kRowOffsetCapacity];

int32_t elementCount(int32_t rows, int32_t cols) { return rows > 0 && cols > 0 ? rows * cols : 0; }

// Row `which` (0..2) of w*S(v), S(v) = rows (0, v.z, -v.y), (-v.z, 0, v.x), (v.y, -v.x, 0),
// into three consecutive floats. The zero element is left as it is.
void putSkewRow(float* out, int which, float x, float y, float z, float w) {
  switch (which) {
    case 0:
      out[1] = w * z;
      out[2] = w * -y;
      break;
    case 1:
      out[0] = w * -z;
      out[2] = w * x;
      break;
    default:
      out[0] = w * y;
      out[1] = w * -x;
      break;
  }
}

// Rows 0..2 of a zeroed 6-column constraint block: [w*S(r) | w*I].
void putLinkRows(float* data, float x, float y, float z, float w) {
  for (int r = 0; r < 3; ++r) {
    putSkewRow(data + r * 6, r, x, y, z, w);
    data[r * 6 + 3 + r] = w;
  }
}

}  // namespace

void MatrixN::resize(int32_t newRows, int32_t newCols) {
  const int32_t count = elementCount(newRows, newCols);
  if (count != elementCount(rows, cols)) {
    delete[] data;
    data = count > 0 ? new float[count] : nullptr;
  }
  rows = newRows;
  cols = newCols;
  setZero();
}

void MatrixN::setZero() {
  const int32_t count = elementCount(rows, cols);
  for (int32_t i = 0; i < count; ++i) data[i] = 0.0f;
}

void MatrixN::scale(float s) {
  const int32_t count = elementCount(rows, cols);
  for (int32_t i = 0; i < count; ++i) data[i] *= s;
}

void MatrixN::setBlock(int32_t row, int32_t col, const MatrixN& src) {
  if (rows == 0 || cols == 0 || src.rows < 1 || src.cols < 1) return;
  const bool fits = row >= 0 && col >= 0 && src.rows <= rows - row && src.cols <= cols - col;
  if (!fits) return;
  for (int32_t r = 0; r < src.rows; ++r)
    for (int32_t c = 0; c < src.cols; ++c)
      data[(row + r) * cols + col + c] = src.data[r * src.cols + c];
}

void MatrixN::release() {
  delete[] data;
  data = nullptr;
  rows = 0;
  cols = 0;
}

MatrixN* MatrixN::transposed() const {
  MatrixN* result = new MatrixN;
  result->resize(cols, rows);
  if (elementCount(rows, cols) == 0) return result;
  const int32_t tabulated = rows < kRowOffsetCapacity ? rows : kRowOffsetCapacity;
  for (int32_t r = 0; r < tabulated; ++r) rowOffsets[r] = r * cols;
  for (int32_t c = 0; c < cols; ++c)
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t offset = r < tabulated ? rowOffsets[r] : r * cols;
      result->data[c * rows + r] = data[offset + c];
    }
  return result;
}

void MatrixN::setConstraintBlock4x6(float x, float y, float z, float w) {
  resize(4, 6);
  putLinkRows(data, x, y, z, w);
  data[18] = x;
  data[19] = y;
  data[20] = z;
}

void MatrixN::setConstraintBlock5x6(float x, float y, float z, float ax, float ay, float az,
                                    float nx, float ny, float nz, float w) {
  resize(5, 6);
  putLinkRows(data, x, y, z, w);
  const float absX = absFloat(nx);
  const float absY = absFloat(ny);
  const float absZ = absFloat(nz);
  int first = 2;
  int second = 1;
  if (absZ > absX && absZ > absY) {
    first = 0;
    second = 1;
  } else if (absY > absX && absY > absZ) {
    first = 0;
    second = 2;
  }
  putSkewRow(data + 18, first, ax, ay, az, w);
  putSkewRow(data + 24, second, ax, ay, az, w);
}

MatrixN* MatrixN::solve(const MatrixN& b) const {
  MatrixNSolveWork work;
  MatrixN* x = new MatrixN;
  if (solveInto(b, *x, work)) return x;
  delete x;
  return nullptr;
}

// Constraint systems are mostly zeros, so the elimination skips every update
// whose multiplier or pivot-row element is exactly zero. Each remaining element
// sees the same operations in the same order as in a dense elimination, so the
// results agree bit for bit, up to the sign of a zero.
bool MatrixN::solveInto(const MatrixN& b, MatrixN& x, MatrixNSolveWork& work) const {
  const int32_t n = rows;
  if (cols != n || b.rows != n || b.cols != 1) return false;
  const int32_t width = n + 1;
  MatrixN& a = work.augmented;  // [this | b]; the caller's matrices stay as they are
  if (a.rows != n || a.cols != width) a.resize(n, width);
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) a.data[r * width + c] = data[r * n + c];
    a.data[r * width + n] = b.data[r];
  }
  std::vector<int32_t>& columns = work.columns;
  std::vector<int32_t>& targets = work.rows;
  if (columns.size() < static_cast<size_t>(width)) columns.resize(width);
  if (targets.size() < static_cast<size_t>(width)) targets.resize(width);
  for (int32_t k = 0; k < n; ++k) {
    // One walk down column k finds the pivot and the rows with something to
    // eliminate; the exchange of rows k and pivot is then applied to that list.
    int32_t pivot = k;
    int32_t found = 0;
    const bool rowKHasEntry = a.data[k * width + k] != 0.0f;
    float largest = absFloat(a.data[k * width + k]);
    const float* entry = a.data + (k + 1) * width + k;
    for (int32_t i = k + 1; i < n; ++i, entry += width) {
      if (*entry != 0.0f) targets[found++] = i;
      if (absFloat(*entry) > largest) {
        pivot = i;
        largest = absFloat(*entry);
      }
    }
    if (pivot != k) {
      for (int32_t c = k; c < width; ++c) {
        const float held = a.data[k * width + c];
        a.data[k * width + c] = a.data[pivot * width + c];
        a.data[pivot * width + c] = held;
      }
      // The pivot's old row is now row k; row k's old entries now sit at pivot.
      int32_t kept = 0;
      for (int32_t t = 0; t < found; ++t)
        if (targets[t] != pivot) targets[kept++] = targets[t];
      found = kept;
      if (rowKHasEntry) targets[found++] = pivot;
    }
    const float* const pivotRow = a.data + k * width;
    const float diagonal = pivotRow[k];
    if (diagonal == 0.0f) return false;
    const float inverse = 1.0f / diagonal;
    int32_t used = 0;
    for (int32_t j = k + 1; j < width; ++j)
      if (pivotRow[j] != 0.0f) columns[used++] = j;
    for (int32_t t = 0; t < found; ++t) {
      float* const row = a.data + targets[t] * width;
      const float factor = row[k];
      for (int32_t u = 0; u < used; ++u) {
        const int32_t j = columns[u];
        row[j] -= pivotRow[j] * factor * inverse;
      }
      row[k] = 0.0f;
    }
  }
  x.resize(n, 1);
  for (int32_t i = n - 1; i >= 0; --i) {
    const float* const row = a.data + i * width;
    float sum = 0.0f;
    for (int32_t j = i + 1; j < n; ++j)
      if (row[j] != 0.0f) sum += row[j] * x.data[j];
    x.data[i] = (row[n] - sum) / row[i];
  }
  return true;
}

}  // namespace kro
