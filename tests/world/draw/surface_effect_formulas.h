// What the built-in surface effect texts compute per vertex, written out in
// plain arithmetic from their descriptions, for the tests that run the
// translated vertex programs. The language's functions as the texts use them:
// tgt(a, b) = a - (a.b) b; inv(x) = 1 / |x.xyz| (so inv of a distance held in
// every component is 1 / (sqrt(3) |d|)); plane(p, equation(N, P)) = N.p - N.P.
#pragma once

#include <cmath>
#include <string>

namespace kro {

struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 normalised(V3 a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
inline V3 tgt(V3 a, V3 b) { return a - dot(a, b) * b; }
inline double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A 4 x 4 matrix applied to row vectors, as the effect's matrices are.
struct M4 {
  double m[4][4];
};
inline V3 transformPoint(V3 p, const M4& a) {
  return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0],
          p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1],
          p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2]};
}
inline double transformW(V3 p, const M4& a) { return p.x * a.m[0][3] + p.y * a.m[1][3] + p.z * a.m[2][3] + a.m[3][3]; }
inline V3 transformVector(V3 v, const M4& a) {
  return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0], v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1],
          v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}

constexpr V3 kUp{0, -1, 0};

// The LIGHTDIR family's tangent: from (1, 0, 0) where |up.N| >= 0.9. LIGHTDIR's
// own text never takes that branch (its else is not read as one).
inline V3 lightDirTangent(V3 n, bool axisBranch) {
  return normalised(axisBranch && std::fabs(dot(kUp, n)) >= 0.9 ? tgt(V3{1, 0, 0}, n) : tgt(kUp, n));
}
// The bump texts' tangent: a fixed axis where N is within 0.99 of up or of -up.
inline V3 bumpTangent(V3 n) {
  const double a = dot(kUp, n);
  if (a <= -0.99) return V3{1, 0, 0};
  if (a >= 0.99) return V3{-1, 0, 0};
  return normalised(tgt(kUp, n));
}

// The projected light at world position p with normal n: the intensity and
// the offset d with its factor k, for the plain light or the light mirrored
// in the surface as seen from the camera.
struct ProjectedLight {
  double intensity;
  V3 offset;  // P - (the light or its mirrored projection point)
  double k;   // 1 + |s|
};

inline ProjectedLight projectLight(V3 p, V3 n, V3 light, V3 camera, double attenuation, double minW, bool mirrored) {
  const double s = dot(n, light) - dot(n, p);
  const double as = std::fabs(s);
  ProjectedLight out{};
  double intensity = mirrored ? attenuation / as : attenuation / (std::sqrt(3.0) * as);
  intensity = clamp01(intensity);
  if (s <= 0) intensity = 0;
  out.intensity = std::fmax(intensity, minW);
  out.k = 1 + as;
  if (!mirrored) {
    out.offset = p - light;
    return out;
  }
  const double c = std::fabs(dot(n, camera) - dot(n, p));
  const V3 mirror = light - (2 * as) * n;
  const V3 point = camera + (c / (c + as)) * (mirror - camera);
  out.offset = p - point;
  return out;
}

// One light of the bump texts: ((unit towards the light) . N) x attenuation
// over the distance, at least 0, and that unit vector in the frame (T, B, N).
struct BumpLight {
  double term;
  V3 tangentSpace;
};
inline BumpLight bumpLight(V3 p, V3 n, V3 t, V3 b, V3 light, double attenuation) {
  const V3 towards = light - p;
  const double a = attenuation / std::sqrt(dot(towards, towards));
  const V3 u = normalised(towards);
  return {std::fmax(dot(u, n) * a, 0.0), V3{dot(u, t), dot(u, b), dot(u, n)}};
}

}  // namespace kro
