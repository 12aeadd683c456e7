// The shadow a box casts from a point light onto the ground plane y = 0, as the
// picture tests compute it per pixel: the ray through a pixel's centre meets
// the ground, and the ground point is shadowed when its segment to the light
// crosses the box. The shadow-volume and shadow-decal picture tests share it.
#pragma once

#include <algorithm>
#include <cmath>

#include "foundation/math/vec.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx_math.h"

namespace kro {

struct PixelRay {
  double origin[3];
  double direction[3];  // from the near plane to the far plane
};

// Does the segment from p to q cross the axis-aligned box (slab test)?
inline bool segmentCrossesBox(const double p[3], const double q[3], const Vec3& centre, float half) {
  const double middle[3] = {centre.x, centre.y, centre.z};
  double t0 = 0.0;
  double t1 = 1.0;
  for (int k = 0; k < 3; ++k) {
    const double d = q[k] - p[k];
    const double lo = middle[k] - half;
    const double hi = middle[k] + half;
    if (std::fabs(d) < 1e-12) {
      if (p[k] < lo || p[k] > hi) return false;
      continue;
    }
    double a = (lo - p[k]) / d;
    double b = (hi - p[k]) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// The ray through pixel (x, y) of a width x height target under the device's
// view and projection: Direct3D 9 pixel centres lie on integer coordinates.
inline PixelRay pixelRay(IDirect3DDevice9* device, double x, double y, int width, int height) {
  D3DXMATRIX view{};
  D3DXMATRIX projection{};
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  D3DXMATRIX viewProjection{};
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  D3DXMATRIX inverse{};
  D3DXMatrixInverse(&inverse, nullptr, &viewProjection);
  const double ndc[2] = {2.0 * x / width - 1.0, 1.0 - 2.0 * y / height};
  double ends[2][3];
  for (int e = 0; e < 2; ++e) {
    const double clip[4] = {ndc[0], ndc[1], static_cast<double>(e), 1.0};
    double out[4] = {};
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) out[c] += clip[k] * inverse.m[k][c];
    }
    for (int c = 0; c < 3; ++c) ends[e][c] = out[c] / out[3];
  }
  PixelRay ray{};
  for (int c = 0; c < 3; ++c) {
    ray.origin[c] = ends[0][c];
    ray.direction[c] = ends[1][c] - ends[0][c];
  }
  return ray;
}

// Where the ray meets the ground y = 0 between its planes; false when it does not.
inline bool groundPoint(const PixelRay& ray, double ground[3]) {
  if (std::fabs(ray.direction[1]) < 1e-12) return false;
  const double t = -ray.origin[1] / ray.direction[1];
  if (t <= 0.0 || t > 1.0) return false;
  ground[0] = ray.origin[0] + t * ray.direction[0];
  ground[1] = 0.0;
  ground[2] = ray.origin[2] + t * ray.direction[2];
  return true;
}

}  // namespace kro
