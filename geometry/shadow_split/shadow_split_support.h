// Pieces shared by the shadow trees' cuts and the mesh shadow split: the light
// a mesh is split for, the plane distance, the corner mean and the lone corner
// of a triangle that a plane crosses. Internal to the geometry code.
#pragma once

#include <cstdint>

#include "foundation/math/plane.h"
#include "foundation/math/vec.h"
#include "geometry/polygon/polygon_loops.h"
#include "geometry/vector_ops.h"

namespace kro {

inline float planeDistance(const Plane& plane, const Vec3& p) { return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d; }

// The mean of a face's three corners, as the facing test and the piece sort take it.
inline Vec3 cornerMean(const Vec3& a, const Vec3& b, const Vec3& c) {
  return Vec3((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f);
}

// A point light at `vector`, or a directional light travelling along it.
struct ShadowLight {
  bool directional;
  Vec3 vector;

  // The facing test of the split: sign is -1 for meshes whose objectType is
  // non-zero (their faces look inward), else +1.
  bool faces(float sign, const Vec3& worldNormal, const Vec3& c0, const Vec3& c1, const Vec3& c2) const {
    if (directional) return sign * dot3(worldNormal, vector) < 0.0f;
    return sign * dot3(worldNormal, sub3(vector, cornerMean(c0, c1, c2))) > 0.0f;
  }
};

// The corner alone on its side of a plane that crosses a triangle, with the
// crossing parameters on its two edges (unclamped). `corner` is -1 when no
// corner qualifies: two in front and the third exactly at the threshold.
struct LoneCorner {
  int corner;
  bool inFront;  // the lone corner lies in front (one corner in front)
  float p1;      // on the edge to the next corner
  float p2;      // on the edge to the one after
};

// dist: the corners' plane distances; inFront: how many exceed -tolerance
// (1 or 2). With several candidates the one farthest past the threshold wins,
// the earlier on a tie.
inline LoneCorner findLoneCorner(const float dist[3], int inFront, float tolerance) {
  const float s = inFront == 1 ? 1.0f : -1.0f;
  LoneCorner lone{-1, inFront == 1, 0.0f, 0.0f};
  float best = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float v = s * dist[i];
    if (v > -(tolerance * s) && (lone.corner < 0 || v > best)) {
      lone.corner = i;
      best = v;
    }
  }
  if (lone.corner < 0) return lone;
  const float da = dist[lone.corner];
  lone.p1 = -da / (dist[(lone.corner + 1) % 3] - da);
  lone.p2 = -da / (dist[(lone.corner + 2) % 3] - da);
  return lone;
}

// A face cut at I1 on its edge from the lone corner A to the next corner B and
// at I2 on the edge from A to the last corner C: (A, I1, I2) lies on A's side,
// (I2, I1, B) and (I2, B, C) on the other; all keep the face's winding and
// every field but the corners.
inline void cutFacePieces(const TriangulatedFace& face, int a, uint32_t i1, const MeshVertex* p1, uint32_t i2,
                          const MeshVertex* p2, TriangulatedFace pieces[3]) {
  const int b = (a + 1) % 3;
  const int c = (a + 2) % 3;
  const uint32_t v[3][3] = {{face.v[a], i1, i2}, {i2, i1, face.v[b]}, {i2, face.v[b], face.v[c]}};
  const MeshVertex* const vp[3][3] = {{face.vp[a], p1, p2}, {p2, p1, face.vp[b]}, {p2, face.vp[b], face.vp[c]}};
  for (int k = 0; k < 3; ++k) {
    pieces[k] = face;
    for (int i = 0; i < 3; ++i) {
      pieces[k].v[i] = v[k][i];
      pieces[k].vp[i] = vp[k][i];
    }
  }
}

}  // namespace kro
