// The two spheres and the spherical texture projection. The rings of both
// spheres lie in planes of constant z; the asin-mapped sphere is wound inward.
#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "geometry/mesh/primitive_shapes.h"

namespace kro {
namespace {

// The order of a, b and c decides which way the face looks; makeSphere and makeAsinSphere pass
// opposite orders.
void setSphereFace(MeshFace& face, uint32_t a, uint32_t b, uint32_t c) {
  face.setIndices(a, b, c);
  for (float& e : face.extra) e = 1.0f;
  face.mark = 0;
}

}  // namespace

// Vertices 0 and 1 are the poles at -z and +z. The n - 1 rings between them hold n vertices each,
// ring k starting at 2 + (k - 1) * n. With n = 4 that makes 2 + 3 * 4 = 14 vertices and 24 faces.
void MeshObject::makeSphere(float radius, int n) {
  const PrimitiveSize size = sphereSize(n);
  if (size.faces == 0 || !startPrimitive(*this, size.vertices, size.faces)) return;
  const uint32_t un = static_cast<uint32_t>(n);
  for (int k = 1; k < n; ++k) {
    const float theta = static_cast<float>(k) * kPrimitivePi / static_cast<float>(n);
    const float rho = radius * std::sin(theta);
    const float z = -radius * std::cos(theta);
    // Height as a fraction, 0 at the lower pole and 1 at the upper one. It is the first texture
    // coordinate, and its cube is the grey level: halfway up, 0.5 gives a grey of 0.125.
    const float f = z / (2.0f * radius) + 0.5f;
    const float shade = f * f * f;
    for (int j = 0; j < n; ++j) {
      MeshVertex& v = vertices[2 + (k - 1) * n + j];
      const float phi = ringAngle(j, n);
      v.position.set(rho * std::cos(phi), rho * std::sin(phi), z);
      v.uv0.set(f, static_cast<float>(j) / static_cast<float>(n));
      v.setColor(shade, shade, shade, 1.0f);
    }
  }
  vertices[0].position.set(0, 0, -radius);
  vertices[0].uv0.set(-1.5f, 0);
  vertices[0].setColor(0, 0, 0, 1);
  vertices[1].position.set(0, 0, radius);
  vertices[1].uv0.set(2.5f, 0);
  vertices[1].setColor(1, 1, 1, 1);
  // n - 2 bands of 2 n faces join neighbouring rings. The bound adds to b so that nothing unsigned
  // is subtracted. jn wraps the last column to the first, because a ring here has no repeated seam
  // vertex.
  for (uint32_t b = 0; b + 3 <= un; ++b) {
    const uint32_t s = 2 + b * un;
    for (uint32_t j = 0; j < un; ++j) {
      const uint32_t jn = (j + 1) % un;
      const uint32_t q = b * un + j;
      setSphereFace(faces[2 * q], s + jn, s + j, s + un + j);
      setSphereFace(faces[2 * q + 1], s + jn, s + un + j, s + un + jn);
    }
  }
  // First vertex of the top ring. The fans follow the bands: with n = 4 the bands fill faces 0 to
  // 15, the lower fan 16 to 19 and the upper fan 20 to 23.
  const uint32_t last = 2 + (un - 2) * un;
  for (uint32_t j = 0; j < un; ++j) {
    const uint32_t jn = (j + 1) % un;
    setSphereFace(faces[2 * (un - 2) * un + j], 0, 2 + j, 2 + jn);
    setSphereFace(faces[(2 * un - 3) * un + j], 1, last + jn, last + j);
  }
  resolveFaceVertexPointers();
  computeNormalsWithoutMorphKeys(kAllFaces);
  clearMarks();
}

// Here n - 1 rings hold n + 1 vertices each, the extra column giving the seam its own u. Ring 0
// has a sine of 0, so its vertices all sit on the lower pole and the fan there has no area. The
// corner order is the reverse of makeSphere's, which turns the faces inward.
void MeshObject::makeAsinSphere(float radius, int n, int mirrorU, const Tolerances& t) {
  const int64_t n64 = n;
  // The rings divide the meridian into n - 2 steps.
  if (n < 3 || !startPrimitive(*this, (n64 + 1) * (n64 - 1) + 2, (2 * n64 - 2) * n64)) return;
  const uint32_t un = static_cast<uint32_t>(n);
  const int half = n / 2;
  for (int k = 0; k <= n - 2; ++k) {
    const float theta = static_cast<float>(k) * kPrimitivePi / static_cast<float>(n - 2);
    const float rho = radius * std::sin(theta);
    const float z = -radius * std::cos(theta);
    // The asin undoes the cosine, so v grows evenly with the ring, as k / (n - 2): with n = 6,
    // ring 1 has z = -0.7071 radius, an asin of -0.7854 and v = 0.25.
    const float v = std::asin(z / radius) * 0.31830987f + 0.5f;
    for (int j = 0; j <= n; ++j) {
      float phi = ringAngle(j, n);
      // Odd columns turn by a quarter of a column step.
      if (j % 2 == 1) phi += kPrimitivePi / static_cast<float>(2 * n);
      float u = static_cast<float>(j) / static_cast<float>(n);
      // u climbs to 1 at half the columns and falls back: with n = 8, columns 2, 4, 6 and 8 get
      // 0.5, 1, 0.5 and 0. As n is at least 3, half is not 0.
      if (mirrorU != 0) {
        u = j < half ? static_cast<float>(j) / static_cast<float>(half)
                     : 1.0f - static_cast<float>(j - half) / static_cast<float>(half);
      }
      MeshVertex& vertex = vertices[2 + k * (n + 1) + j];
      vertex.position.set(rho * std::cos(phi), rho * std::sin(phi), z);
      vertex.setColor(1, 1, 1, 1);
      vertex.uv0.set(u, v);
    }
  }
  vertices[0].position.set(0, 0, -radius);
  vertices[0].uv0.set(0, 0);
  vertices[0].setColor(0, 0, 0, 1);
  vertices[1].position.set(0, 0, radius);
  vertices[1].uv0.set(0, 0);
  vertices[1].setColor(1, 1, 1, 1);
  for (uint32_t b = 0; b + 3 <= un; ++b) {
    const uint32_t s = 2 + b * (un + 1);
    for (uint32_t j = 0; j < un; ++j) {
      const uint32_t q = b * un + j;
      setSphereFace(faces[2 * q], s + j + 1, s + un + 1 + j, s + j);
      setSphereFace(faces[2 * q + 1], s + j + 1, s + un + 2 + j, s + un + 1 + j);
    }
  }
  const uint32_t last = 2 + (un - 2) * (un + 1);
  for (uint32_t j = 0; j < un; ++j) {
    setSphereFace(faces[2 * (un - 2) * un + j], 0, 3 + j, 2 + j);
    setSphereFace(faces[(2 * un - 3) * un + j], 1, last + j, last + j + 1);
  }
  resolveFaceVertexPointers();
  computeNormalsWithAdjacency(kAllFaces, t);
  clearMarks();
}

void MeshObject::makeAsinSphereLinearU(float radius, int n, const Tolerances& t) {
  makeAsinSphere(radius, n, 0, t);
}

// Maps by direction from the origin, with y as the axis. If some face has a group, faces of group
// 0 keep their coordinates; if none has, the whole mesh is mapped. The groups are zeroed at the
// end, so they must be set again before another partial mapping.
void MeshObject::applySphericalUv() {
  bool grouped = false;
  for (int32_t f = 0; f < faceCount; ++f) grouped = grouped || faces[f].group != 0;
  for (int32_t f = 0; f < faceCount; ++f) faces[f].mark = grouped ? faces[f].group : 1;
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    if (face.mark == 0) continue;
    Vec2 uv[3];
    bool nearOne = false;
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = vertices[face.v[k]].position;
      const float length = static_cast<float>(p.length());
      const float v = (std::asin(p.y / length) + kPrimitivePi / 2.0f) / kPrimitivePi;
      float a = 0.0f;
      // The angle runs from +z towards +x over a full turn. atan covers half of that, so the sign
      // of z picks the branch: x = 1, z = -1 gives pi - pi / 4 = 2.356, and u = 0.375.
      if (p.z > 0.0f) {
        a = std::atan(p.x / p.z);
        if (a < 0.0f) a += kPrimitiveTwoPi;
      } else if (p.z < 0.0f) {
        a = kPrimitivePi + std::atan(p.x / p.z);
      } else {
        a = p.x > 0.0f ? kPrimitivePi / 2.0f : 3.0f * kPrimitivePi / 2.0f;
      }
      uv[k].set(a * 0.15915494f, v);
      nearOne = nearOne || uv[k].x > 0.85f;
    }
    // A face across the seam takes its low coordinates past 1 instead of
    // stretching over the whole texture.
    for (int k = 0; k < 3; ++k) {
      // Corners at 0.95 and 0.05 become 0.95 and 1.05. nearOne depends on all three corners, hence
      // the second loop. A vertex shared by several mapped faces keeps what the last of them
      // writes.
      if (nearOne && uv[k].x < 0.15f) uv[k].x += 1.0f;
      vertices[face.v[k]].uv0 = uv[k];
    }
  }
  for (int32_t f = 0; f < faceCount; ++f) {
    faces[f].mark = 0;
    faces[f].group = 0;
  }
  for (int32_t i = 0; i < vertexCount; ++i) {
    vertices[i].flag = 0;
    vertices[i].newIndex = 0;
  }
}

}  // namespace kro
