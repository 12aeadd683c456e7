// One face of a fixed object as the triangle tests see it: world corners, unit
// normal, tag word, edge functions and axis-aligned box.
#pragma once

#include <cstdint>

#include "geometry/mesh/mesh_records.h"
#include "physics/collision/collision_math.h"

namespace kro {

struct FixedTriangle {
  Vec3 v[3];  // world corners, in face order
  Vec3 n;     // world normal as stored (unit)
  uint32_t tag;
  Vec3 boxCentre;
  Vec3 boxHalf;  // half size of the box per axis

  explicit FixedTriangle(const MeshFace& face) {
    for (int i = 0; i < 3; ++i) v[i] = face.vp[i]->worldPosition;
    n = face.worldNormal;
    tag = face.mark;
    Vec3 lo = v[0];
    Vec3 hi = v[0];
    for (int i = 1; i < 3; ++i) {
      lo.set(v[i].x < lo.x ? v[i].x : lo.x, v[i].y < lo.y ? v[i].y : lo.y,
             v[i].z < lo.z ? v[i].z : lo.z);
      hi.set(v[i].x > hi.x ? v[i].x : hi.x, v[i].y > hi.y ? v[i].y : hi.y,
             v[i].z > hi.z ? v[i].z : hi.z);
    }
    boxCentre = scale(add(lo, hi), 0.5f);
    boxHalf = sub(hi, boxCentre);
  }

  // Signed distance from the face plane, positive in front, for a unit normal.
  float height(const Vec3& p, const Vec3& normal) const { return dot(normal, p) - dot(normal, v[0]); }

  // n . ((x - v[i]) x (v[i+1] - v[i])): positive on the inner side of edge i for
  // faces wound as the mesh code winds them.
  float edgeFunction(int i, const Vec3& x, const Vec3& normal) const {
    const Vec3& from = v[i];
    const Vec3& to = v[i == 2 ? 0 : i + 1];
    return dot(normal, cross(sub(x, from), sub(to, from)));
  }

  // Every edge function above the threshold (strictly).
  bool insideAbove(const Vec3& x, const Vec3& normal, float threshold) const {
    return edgeFunction(0, x, normal) > threshold && edgeFunction(1, x, normal) > threshold &&
           edgeFunction(2, x, normal) > threshold;
  }
};

// How far past an edge the triangle shares with a face in its plane (bit i of
// flatEdges for edge i) the face still claims a point, as a share of the size
// of the body that tests it (a sphere's radius, a box's least half extent).
// Both faces of such an edge then claim a point on it, with the same contact
// as their normals agree, where rounding could otherwise leave it outside both.
constexpr float kFlatEdgeReach = 0.01f;

// Where a point counts as over the triangle's face: strictly inside each real
// edge, and up to the reach past each flat one.
struct FaceClaim {
  const FixedTriangle& tri;
  uint8_t flatEdges;
  float least[3];  // per edge: the least edge function still over the face

  FaceClaim(const FixedTriangle& triangle, uint8_t flat, float bodySize) : tri(triangle), flatEdges(flat) {
    for (int i = 0; i < 3; ++i) {
      least[i] = isFlat(i) ? -kFlatEdgeReach * bodySize * norm(sub(tri.v[i == 2 ? 0 : i + 1], tri.v[i])) : 0.0f;
    }
  }

  bool isFlat(int edge) const { return (flatEdges >> edge & 1u) != 0; }

  bool over(const Vec3& x) const {
    for (int i = 0; i < 3; ++i) {
      const float e = tri.edgeFunction(i, x, tri.n);
      if (isFlat(i) ? !(e >= least[i]) : !(e > 0.0f)) return false;
    }
    return true;
  }
};

}  // namespace kro
