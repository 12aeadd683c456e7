// Boxes, the plane, the cylinder, the tubes and the texture-coordinate helpers.
// Under the winding rule their faces face outward.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "geometry/mesh/mesh_object.h"
#include "geometry/mesh/primitive_shapes.h"
#include "platform/crt/random.h"

namespace kro {

// Counts arrive in 64 bits because the size formulas can outgrow 32: a sphere with n = 40000 needs
// 3199920000 faces, above the limit of 2147483647. Callers therefore widen n before they multiply.
bool startPrimitive(MeshObject& mesh, int64_t vertexCount, int64_t faceCount) {
  const int64_t limit = std::numeric_limits<int32_t>::max();
  if (vertexCount < 0 || faceCount < 0 || vertexCount > limit || faceCount > limit) return false;
  mesh.allocateArrays(static_cast<int32_t>(vertexCount), static_cast<int32_t>(faceCount));
  // The generators below write little more than position, uv0 and the face indices, and rely on
  // these zero bytes for fields they leave alone, such as the vertex colours.
  std::memset(static_cast<void*>(mesh.vertices), 0, sizeof(MeshVertex) * static_cast<size_t>(vertexCount));
  std::memset(static_cast<void*>(mesh.faces), 0, sizeof(MeshFace) * static_cast<size_t>(faceCount));
  std::snprintf(mesh.name, sizeof(mesh.name), "OBJ");
  return true;
}

namespace {

// Each component is -1 or +1 and picks a side of the centre; boxCorner scales it by half the box's
// extent.
struct Signs {
  float x, y, z;
};

// The six sides of makeBox, four corners each, in vertex order.
constexpr Signs kBoxSides[6][4] = {
    {{+1, -1, -1}, {-1, -1, -1}, {-1, -1, +1}, {+1, -1, +1}},  // y = -h/2
    {{-1, +1, -1}, {+1, +1, -1}, {+1, +1, +1}, {-1, +1, +1}},  // y = +h/2
    {{+1, -1, -1}, {+1, -1, +1}, {+1, +1, +1}, {+1, +1, -1}},  // x = +w/2
    {{+1, -1, +1}, {-1, -1, +1}, {-1, +1, +1}, {+1, +1, +1}},  // z = +d/2
    {{-1, -1, +1}, {-1, -1, -1}, {-1, +1, -1}, {-1, +1, +1}},  // x = -w/2
    {{-1, -1, -1}, {+1, -1, -1}, {+1, +1, -1}, {-1, +1, -1}},  // z = -d/2
};

// Corners 0 to 3 lie at z = +d/2, and corner i + 4 is corner i moved to z = -d/2.
constexpr Signs kSharedCorners[8] = {{-1, +1, +1}, {+1, +1, +1}, {+1, -1, +1}, {-1, -1, +1},
                                     {-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}, {-1, -1, -1}};
// The sides come as +z, -y, -x, +y, +x, -z. Each goes round in the same sense as in kBoxSides,
// which is what makes the faces look outward.
constexpr uint32_t kSharedQuads[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4},
                                         {1, 0, 4, 5}, {2, 1, 5, 6}, {4, 7, 6, 5}};
// Texture coordinates of the four corners of a quad.
constexpr Vec2 kQuadUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

Vec3 boxCorner(const Signs& s, float w, float h, float d) {
  return Vec3(s.x * w / 2.0f, s.y * h / 2.0f, s.z * d / 2.0f);
}

// The ending of the closed primitives.
void finishWithNormals(MeshObject& mesh) {
  mesh.resolveFaceVertexPointers();
  mesh.computeNormalsWithoutMorphKeys(kAllFaces);
  mesh.clearMarks();
}

// Vertex 0 lies on +x and the ring turns towards +y. The tubes copy vertex 0 for their seam
// instead of asking for i = n, where the rounded angle would miss it by a little.
Vec3 ringPoint(float radius, int i, int n, float z) {
  const float phi = ringAngle(i, n);
  return Vec3(radius * std::cos(phi), radius * std::sin(phi), z);
}

}  // namespace

// Each side has four vertices of its own, because a vertex holds one uv0 and every side shows the
// whole kQuadUv square. Side s takes vertices 4 s to 4 s + 3 and the face pair starting at 2 s.
void MeshObject::makeBox(float w, float h, float d) {
  if (!startPrimitive(*this, kBoxSize.vertices, kBoxSize.faces)) return;
  for (int side = 0; side < 6; ++side) {
    for (int k = 0; k < 4; ++k) {
      MeshVertex& v = vertices[4 * side + k];
      v.position = boxCorner(kBoxSides[side][k], w, h, d);
      v.uv0 = kQuadUv[k];
    }
    const uint32_t first = static_cast<uint32_t>(4 * side);
    addQuad(2 * side, first, first + 1, first + 2, first + 3);
  }
  finishWithNormals(*this);
}

void MeshObject::makeSharedVertexBox(float w, float h, float d) {
  if (!startPrimitive(*this, 8, 12)) return;
  for (int i = 0; i < 8; ++i) {
    vertices[i].position = boxCorner(kSharedCorners[i], w, h, d);
    // Corners i and i + 4 get the same coordinates, so just the two z sides span the whole texture
    // square; across each of the other four, one coordinate stays constant.
    vertices[i].uv0 = kQuadUv[i % 4];
  }
  for (int q = 0; q < 6; ++q) {
    const uint32_t* c = kSharedQuads[q];
    addQuad(2 * q, c[0], c[1], c[2], c[3]);
  }
  finishWithNormals(*this);
}

// s is half the side length: the square reaches from -s to s in x and z, at y = 0. The coordinates
// run from -10 to 10, so a repeating texture is laid 20 times along each side.
void MeshObject::makePlane(float s) {
  if (!startPrimitive(*this, kPlaneSize.vertices, kPlaneSize.faces)) return;
  const Vec3 positions[4] = {{-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}};
  const Vec2 uvs[4] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
  for (int i = 0; i < 4; ++i) {
    vertices[i].position = positions[i];
    vertices[i].uv0 = uvs[i];
  }
  // Taken from 3 down to 0, the corners go round in the same sense as the y = -h/2 side of
  // makeBox, so the plane faces -y.
  addQuad(0, 3, 2, 1, 0);
  resolveFaceVertexPointers();
  computeNormalsWithoutMorphKeys(kAllFaces);
}

// Two cap centres come first, then four rings of n + 1 vertices. A and D edge the caps, B and C
// the wall, at the same positions but with other coordinates. With n = 8 the rings start at 2, 11,
// 20 and 29, and the last ends at vertex 37.
void MeshObject::makeCylinder(float height, float radius, int n) {
  const PrimitiveSize size = cylinderSize(n);
  if (size.faces == 0 || !startPrimitive(*this, size.vertices, size.faces)) return;
  const float top = height / 2.0f;
  const uint32_t ringA = 2;
  const uint32_t ringB = static_cast<uint32_t>(n) + 3;
  const uint32_t ringC = 2 * static_cast<uint32_t>(n) + 4;
  const uint32_t ringD = 3 * static_cast<uint32_t>(n) + 5;
  vertices[0].position.set(0, 0, top);
  vertices[1].position.set(0, 0, -top);
  vertices[0].uv0.set(0.5f, 0.5f);
  vertices[1].uv0.set(0.5f, 0.5f);
  for (int i = 0; i <= n; ++i) {
    const float phi = ringAngle(i, n);
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    const float u = static_cast<float>(i) / static_cast<float>(n);
    // A cap shows a round cut-out of the texture: cosine and sine go from -1..1 to 0..1, around
    // the centre at 0.5.
    const Vec2 capUv((c + 1.0f) / 2.0f, (s + 1.0f) / 2.0f);
    const struct {
      uint32_t first;
      float z;
      Vec2 uv;
    } rings[4] = {{ringA, top, capUv}, {ringB, top, {u, 0}}, {ringC, -top, {u, 1}}, {ringD, -top, capUv}};
    for (const auto& ring : rings) {
      MeshVertex& v = vertices[ring.first + static_cast<uint32_t>(i)];
      v.position.set(radius * c, radius * s, ring.z);
      v.uv0 = ring.uv;
    }
  }
  for (int j = 0; j < n; ++j) {
    const uint32_t a = static_cast<uint32_t>(j);
    // The caps wrap to vertex 0 of their ring, as their coordinates close there. The wall goes on
    // to column n instead, so its last quad ends at u = 1 and does not run back to 0.
    const uint32_t b = static_cast<uint32_t>((j + 1) % n);
    faces[j].setIndices(0, ringA + b, ringA + a);
    faces[n + j].setIndices(1, ringD + a, ringD + b);
    addQuad(2 * n + 2 * j, ringB + a, ringB + a + 1, ringC + a + 1, ringC + a);
  }
  finishWithNormals(*this);
}

// An open wall without caps, r1 wide at the top and r2 at the bottom. It does not end in
// finishWithNormals, so this method works out no normals.
void MeshObject::makeTube(float height, float r1, float r2, int n) {
  if (n < 1 || !startPrimitive(*this, 2 * static_cast<int64_t>(n) + 2, 2 * static_cast<int64_t>(n))) {
    return;
  }
  // The top ring counts its seam vertex: with n = 6 it holds 0 to 6, and the lower ring 7 to 13.
  const uint32_t bottom = static_cast<uint32_t>(n) + 1;
  for (int i = 0; i < n; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    vertices[i].position = ringPoint(r1, i, n, height / 2.0f);
    vertices[i].uv0.set(u, 0);
    vertices[bottom + i].position = ringPoint(r2, i, n, -height / 2.0f);
    vertices[bottom + i].uv0.set(u, 1);
  }
  // The seam vertices repeat the first of each ring, u included.
  vertices[n].position = vertices[0].position;
  vertices[n].uv0 = vertices[0].uv0;
  vertices[2 * n + 1].position = vertices[bottom].position;
  vertices[2 * n + 1].uv0 = vertices[bottom].uv0;
  for (int i = 0; i < n; ++i) {
    const uint32_t a = static_cast<uint32_t>(i);
    addQuad(2 * i, a, a + 1, bottom + a + 1, bottom + a);
  }
}

void MeshObject::makeFlaredTube(float height, float r1, float r2, int n) {
  if (n < 1 || !startPrimitive(*this, 4 * static_cast<int64_t>(n) + 4, 6 * static_cast<int64_t>(n))) {
    return;
  }
  const float top = height / 2.0f;
  // v is the share of the height already passed, so the texture runs evenly down the axis although
  // the rings are unevenly spaced. With height = 10, r1 = 1 and r2 = 2 the rings lie at z = 5, -1,
  // -3 and -5 with radii 1, 1.3, 1.5 and 3.
  const struct {
    float radius;
    float z;
    float v;
  } rings[4] = {{r1, top, 0.0f},
                {0.7f * r1 + 0.3f * r2, top - 0.6f * height, 0.6f},
                {(r1 + r2) / 2.0f, top - 0.8f * height, 0.8f},
                {1.5f * r2, -top, 1.0f}};
  const uint32_t stride = static_cast<uint32_t>(n) + 1;
  for (uint32_t q = 0; q < 4; ++q) {
    MeshVertex* ring = vertices + q * stride;
    for (int i = 0; i < n; ++i) {
      float radius = rings[q].radius;
      // Three-segment branches get a randomly widened foot, one draw per vertex.
      if (q == 3 && n == 3) {
        // A remainder of 0 to 14 gives a factor from 1 to about 1.47 on r2, which replaces the
        // table's 1.5.
        const float k = (static_cast<float>(kro::rand() % 15) * 0.06666667f + 2.0f) * 0.5f;
        radius = k * r2;
      }
      ring[i].position = ringPoint(radius, i, n, rings[q].z);
      ring[i].uv0.set(static_cast<float>(i) / static_cast<float>(n), rings[q].v);
    }
    // Copied, not computed again: on the widened foot a new draw could give another radius and
    // open the seam.
    ring[n].position = ring[0].position;
    ring[n].uv0 = ring[0].uv0;
  }
  for (uint32_t q = 0; q < 3; ++q) {
    for (int i = 0; i < n; ++i) {
      const uint32_t a = q * stride + static_cast<uint32_t>(i);
      // With n = 5, q = 1 and i = 2 the stride is 6 and a is 8, so the quad 8, 9, 15, 14 goes to
      // the face pair starting at 14.
      addQuad(2 * n * static_cast<int>(q) + 2 * i, a, a + 1, a + stride + 1, a + stride);
    }
  }
}

// Scales in place about the texture origin, so calls multiply: two calls with 0.5 bring the
// plane's 10 down to 2.5.
void MeshObject::scaleUv(float su, float sv) {
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i].uv0.set(vertices[i].uv0.x * su, vertices[i].uv0.y * sv);
}

}  // namespace kro
