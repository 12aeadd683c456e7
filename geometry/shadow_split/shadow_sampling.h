// Sampling a face against one shadow tree: does any of the face's 2,521 sample
// points lie in a shadowed leaf? The mesh shadow split asks it of every
// candidate face; only the faces it answers true for are cut by the tree's planes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/vec.h"
#include "geometry/polygon/polygon_loops.h"
#include "geometry/tolerances.h"

namespace kro {

struct ShadowNode;

// The sample parameters: t(i) = min(i / 32, 1) for i = 0..35, the first pass on
// t(i) x t(j), the second on the midpoints (t(i) + t(i+1)) / 2, i, j = 0..34.
constexpr int kSampleSteps = 36;
inline float sampleParameter(int i) {
  const float t = static_cast<float>(i) / 32.0f;
  return t < 1.0f ? t : 1.0f;
}
inline float sampleMidParameter(int i) { return (sampleParameter(i) + sampleParameter(i + 1)) / 2.0f; }

// P(u, v) = E (1 - v) + F v with E = V0 (1 - u) + V1 u and F = V0 (1 - u) + V2 u,
// in this order of float operations.
inline Vec3 shadowSamplePoint(const Vec3& v0, const Vec3& v1, const Vec3& v2, float u, float v) {
  const float nu = 1.0f - u;
  const float nv = 1.0f - v;
  const Vec3 e(v0.x * nu + v1.x * u, v0.y * nu + v1.y * u, v0.z * nu + v1.z * u);
  const Vec3 f(v0.x * nu + v2.x * u, v0.y * nu + v2.y * u, v0.z * nu + v2.z * u);
  return Vec3(e.x * nv + f.x * v, e.y * nv + f.y * v, e.z * nv + f.z * v);
}

// A sample point is in front of a plane when its distance exceeds this.
float shadowSampleThreshold(const Tolerances& t);

// Answers as a point-by-point descent of every sample would, but carries the
// whole triangle down while all its samples provably fall on one side of each
// plane, and the samples one by one only below a plane that passes through it.
// Keeps its work arrays between faces; one sampler serves one thread.
class ShadowTriangleSampler {
 public:
  // True when the root is null or some sample point ends in a leaf that is not
  // lit. The corners are the face's vp worldPositions.
  bool needsCut(const ShadowNode* root, const TriangulatedFace& face, const Tolerances& t);

 private:
  struct Visit {
    const ShadowNode* node;
    int32_t begin;  // a range of order_; begin < 0: the whole triangle
    int32_t end;
  };
  void makeSamples(const TriangulatedFace& face);

  std::vector<Vec3> points_;
  std::vector<int32_t> order_;
  std::vector<Visit> pending_;
};

// The face needs cutting by the tree: see ShadowTriangleSampler::needsCut.
bool shadowTreeSampleTriangle(const ShadowNode* root, const TriangulatedFace& face, const Tolerances& t);

}  // namespace kro
