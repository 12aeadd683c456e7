// Scenes for the mesh shadow split, shared by its tests and its benchmark: a
// floor of quads, the shadow polygons of square occluders as the World makes
// them for a point light, and the point-by-point face sampling the split's
// whole-triangle descent must agree with.
#pragma once

#include <cmath>

#include "foundation/linked_list.h"
#include "geometry/bsp/bsp_polygon.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/shadow_split/shadow_sampling.h"
#include "geometry/tolerances.h"

namespace kro {

// A floor of nx x nz quads in the plane y = 0 over [-size/2, size/2] in x and
// z, each quad two faces whose normals point up (-y); uv0 runs 0..1 over it.
inline void makeShadowFloor(MeshObject& mesh, int nx, int nz, float size) {
  mesh.allocateArrays((nx + 1) * (nz + 1), 2 * nx * nz);
  for (int j = 0; j <= nz; ++j) {
    for (int i = 0; i <= nx; ++i) {
      MeshVertex& v = mesh.vertices[j * (nx + 1) + i];
      v = MeshVertex{};
      v.position = Vec3(size * (static_cast<float>(i) / nx - 0.5f), 0.0f, size * (static_cast<float>(j) / nz - 0.5f));
      v.uv0 = Vec2(static_cast<float>(i) / nx, static_cast<float>(j) / nz);
    }
  }
  int f = 0;
  for (int j = 0; j < nz; ++j) {
    for (int i = 0; i < nx; ++i) {
      const uint32_t v00 = static_cast<uint32_t>(j * (nx + 1) + i);
      const uint32_t v10 = v00 + 1;
      const uint32_t v01 = v00 + static_cast<uint32_t>(nx + 1);
      const uint32_t v11 = v01 + 1;
      mesh.faces[f] = MeshFace{};
      mesh.faces[f++].setIndices(v00, v11, v10);
      mesh.faces[f] = MeshFace{};
      mesh.faces[f++].setIndices(v00, v01, v11);
    }
  }
  mesh.resolveFaceVertexPointers();
  mesh.computeNormals(kAllFaces, Tolerances{});
}

inline Vec3 unitFrom(const Vec3& v) {
  Vec3 u = v;
  u.normalize();
  return u;
}

// The shadow polygons of a horizontal square occluder of half-size `half`
// centred at `centre`, lit by a point light above it (smaller y): the four
// sides through the light in loop order, then the cap (the square's two faces,
// turned away from the light), every normal pointing into the shadow volume.
inline void appendSquareOccluder(LinkedList<BspPolygon>& polygons, const Vec3& centre, float half, const Vec3& light) {
  const Vec3 p[4] = {centre.plus(-half, 0, -half), centre.plus(half, 0, -half), centre.plus(half, 0, half),
                     centre.plus(-half, 0, half)};
  for (int i = 0; i < 4; ++i) {
    const Vec3& a = p[i];
    const Vec3& b = p[(i + 1) % 4];
    const Vec3 da = a.minus(light.x, light.y, light.z);
    const Vec3 db = b.minus(light.x, light.y, light.z);
    const Vec3 ua = unitFrom(da);
    const Vec3 ub = unitFrom(db);
    const Vec3 a2 = a.plus(ua.x, ua.y, ua.z);
    const Vec3 b2 = b.plus(ub.x, ub.y, ub.z);
    BspPolygon& side = polygons.append()->payload;
    side.normal = unitFrom(db.cross(da.x, da.y, da.z));
    side.point = a;
    side.triangles.append(BspTriangle{{a, a2, b2}});
    side.triangles.append(BspTriangle{{a, b2, b}});
  }
  BspPolygon& cap = polygons.append()->payload;
  cap.normal = Vec3(0, 1, 0);
  cap.point = p[0];
  cap.triangles.append(BspTriangle{{p[0], p[1], p[2]}});
  cap.triangles.append(BspTriangle{{p[0], p[2], p[3]}});
}

// Occluders of half-size `half` on a columns x rows grid at height y (above the
// floor), spacing `step`, one tree each.
inline void addOccluderTrees(ShadowBsp& set, int columns, int rows, float step, float half, float y,
                             const Vec3& light) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      LinkedList<BspPolygon> polygons;
      const Vec3 centre(step * (static_cast<float>(c) - 0.5f * static_cast<float>(columns - 1)), y,
                        step * (static_cast<float>(r) - 0.5f * static_cast<float>(rows - 1)));
      appendSquareOccluder(polygons, centre, half, light);
      set.addTree(polygons, Tolerances{});
    }
  }
}

// The sampling as one descent per sample point, first pass then second, each
// stopping at the first point that ends in a leaf that is not lit.
inline bool sampleTrianglePointByPoint(const ShadowNode* root, const TriangulatedFace& face) {
  if (root == nullptr) return true;
  const float threshold = shadowSampleThreshold(Tolerances{});
  const auto shadowedAt = [&](float u, float v) {
    const Vec3 p = shadowSamplePoint(face.vp[0]->worldPosition, face.vp[1]->worldPosition, face.vp[2]->worldPosition,
                                     u, v);
    const ShadowNode* node = root;
    while (node->kind > 254) {
      const Plane& q = node->plane;
      node = q.a * p.x + q.b * p.y + q.c * p.z + q.d > threshold ? node->front : node->back;
    }
    return node->kind != kShadowLeafLit;
  };
  for (int i = 0; i < kSampleSteps; ++i) {
    for (int j = 0; j < kSampleSteps; ++j) {
      if (shadowedAt(sampleParameter(i), sampleParameter(j))) return true;
    }
  }
  for (int i = 0; i + 1 < kSampleSteps; ++i) {
    for (int j = 0; j + 1 < kSampleSteps; ++j) {
      if (shadowedAt(sampleMidParameter(i), sampleMidParameter(j))) return true;
    }
  }
  return false;
}

// A face of the mesh as the split hands it to the sampler: corners in vp.
inline TriangulatedFace sampledFace(const MeshObject& mesh, int32_t f) {
  TriangulatedFace face{};
  for (int k = 0; k < 3; ++k) {
    face.v[k] = mesh.faces[f].v[k];
    face.vp[k] = &mesh.vertices[mesh.faces[f].v[k]];
  }
  return face;
}

}  // namespace kro
