// Face sampling against a shadow tree. The answer only asks whether some sample
// ends in a shadowed leaf, so the order of the descents does not matter: the
// whole triangle goes down while each plane provably leaves all its samples on
// one side, and the samples are sorted one by one below the first plane that
// passes through it.
#include "geometry/shadow_split/shadow_sampling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/bsp/shadow_bsp.h"
#include "geometry/shadow_split/shadow_split_support.h"

namespace kro {

namespace {

// Distinct parameter values of each pass: t(0..32) and the midpoints of
// t(0..32) and t(1..33); the repeats of 1.0 give the same points again.
constexpr int kDistinctSteps = 33;

// A sample's computed distance differs from the exact distance of the exact
// point by at most about 12 float epsilons of (|a| max|x| + |b| max|y| +
// |c| max|z| + |d|) over the corners (the two lerps and the distance sum), and
// a corner's computed distance by about 4; the margin allows more than twice
// their sum, plus the rounding of numbers that underflow.
constexpr float kMarginEpsilons = 64.0f;
constexpr float kMarginFloor = 64.0f * FLT_MIN;

float sideMargin(const Plane& plane, const Vec3* const corners[3]) {
  float mx = 0.0f;
  float my = 0.0f;
  float mz = 0.0f;
  for (int i = 0; i < 3; ++i) {
    mx = std::max(mx, std::fabs(corners[i]->x));
    my = std::max(my, std::fabs(corners[i]->y));
    mz = std::max(mz, std::fabs(corners[i]->z));
  }
  const float scale = std::fabs(plane.a) * mx + std::fabs(plane.b) * my + std::fabs(plane.c) * mz + std::fabs(plane.d);
  return kMarginEpsilons * FLT_EPSILON * scale + kMarginFloor;
}

bool isSplit(const ShadowNode* node) { return node->kind > 254; }

}  // namespace

float shadowSampleThreshold(const Tolerances& t) { return -10.0f * t.point; }

void ShadowTriangleSampler::makeSamples(const TriangulatedFace& face) {
  const Vec3& v0 = face.vp[0]->worldPosition;
  const Vec3& v1 = face.vp[1]->worldPosition;
  const Vec3& v2 = face.vp[2]->worldPosition;
  points_.clear();
  for (int i = 0; i < kDistinctSteps; ++i) {
    for (int j = 0; j < kDistinctSteps; ++j) {
      points_.push_back(shadowSamplePoint(v0, v1, v2, sampleParameter(i), sampleParameter(j)));
    }
  }
  for (int i = 0; i < kDistinctSteps; ++i) {
    for (int j = 0; j < kDistinctSteps; ++j) {
      points_.push_back(shadowSamplePoint(v0, v1, v2, sampleMidParameter(i), sampleMidParameter(j)));
    }
  }
  order_.resize(points_.size());
  for (size_t k = 0; k < order_.size(); ++k) order_[k] = static_cast<int32_t>(k);
}

bool ShadowTriangleSampler::needsCut(const ShadowNode* root, const TriangulatedFace& face, const Tolerances& t) {
  if (root == nullptr) return true;
  const float threshold = shadowSampleThreshold(t);
  const Vec3* const corners[3] = {&face.vp[0]->worldPosition, &face.vp[1]->worldPosition, &face.vp[2]->worldPosition};
  pending_.clear();
  pending_.push_back({root, -1, -1});
  while (!pending_.empty()) {
    Visit visit = pending_.back();
    pending_.pop_back();
    const ShadowNode* node = visit.node;
    if (visit.begin < 0) {
      while (isSplit(node)) {
        float lo = planeDistance(node->plane, *corners[0]);
        float hi = lo;
        for (int i = 1; i < 3; ++i) {
          const float d = planeDistance(node->plane, *corners[i]);
          lo = std::min(lo, d);
          hi = std::max(hi, d);
        }
        const float margin = sideMargin(node->plane, corners);
        if (lo - margin > threshold) {
          node = node->front;
        } else if (hi + margin <= threshold) {
          node = node->back;
        } else {
          break;
        }
      }
      if (!isSplit(node)) {
        if (node->kind != kShadowLeafLit) return true;
        continue;
      }
      // The plane passes through the triangle: from here on, sample by sample.
      makeSamples(face);
      visit = {node, 0, static_cast<int32_t>(order_.size())};
    }
    if (!isSplit(node)) {
      if (node->kind != kShadowLeafLit) return true;
      continue;
    }
    const Plane& plane = node->plane;
    int32_t* const first = order_.data() + visit.begin;
    int32_t* const last = order_.data() + visit.end;
    int32_t* const middle = std::partition(first, last, [&](int32_t k) { return planeDistance(plane, points_[k]) > threshold; });
    const int32_t split = static_cast<int32_t>(middle - order_.data());
    if (split < visit.end) pending_.push_back({node->back, split, visit.end});
    if (visit.begin < split) pending_.push_back({node->front, visit.begin, split});
  }
  return false;
}

bool shadowTreeSampleTriangle(const ShadowNode* root, const TriangulatedFace& face, const Tolerances& t) {
  ShadowTriangleSampler sampler;
  return sampler.needsCut(root, face, t);
}

}  // namespace kro
