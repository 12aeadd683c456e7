// The plain dense Gaussian elimination with partial pivoting, every update done:
// the reference that MatrixN::solve is checked and measured against (tests and
// bench/physics_step.cpp). Row-major n x n matrix a, right-hand side b; false on
// a zero pivot.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

inline bool denseEliminationSolve(const float* a, const float* b, int32_t n, float* x) {
  const int32_t width = n + 1;
  std::vector<float> m(static_cast<size_t>(n) * width);
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) m[r * width + c] = a[r * n + c];
    m[r * width + n] = b[r];
  }
  for (int32_t k = 0; k < n; ++k) {
    int32_t pivot = k;
    for (int32_t i = k + 1; i < n; ++i) {
      const float candidate = m[i * width + k] < 0.0f ? -m[i * width + k] : m[i * width + k];
      const float best = m[pivot * width + k] < 0.0f ? -m[pivot * width + k] : m[pivot * width + k];
      if (candidate > best) pivot = i;
    }
    if (pivot != k)
      for (int32_t c = 0; c < width; ++c) {
        const float held = m[k * width + c];
        m[k * width + c] = m[pivot * width + c];
        m[pivot * width + c] = held;
      }
    const float diagonal = m[k * width + k];
    if (diagonal == 0.0f) return false;
    const float inverse = 1.0f / diagonal;
    for (int32_t i = k + 1; i < n; ++i) {
      const float factor = m[i * width + k];
      for (int32_t j = k + 1; j < width; ++j)
        m[i * width + j] -= m[k * width + j] * factor * inverse;
      m[i * width + k] = 0.0f;
    }
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    float sum = 0.0f;
    for (int32_t j = i + 1; j < n; ++j) sum += m[i * width + j] * x[j];
    x[i] = (m[i * width + n] - sum) / m[i * width + i];
  }
  return true;
}

}  // namespace kro
