// The ring mesh of the page scene's coins.
#include "demo/scenes/page/ring_mesh.h"

#include <cmath>

#include "geometry/mesh/mesh_object.h"

namespace kro {

namespace {

// Room the mesh is made with; the ring fills 3,104 vertices and 4,288 faces of it.
constexpr int32_t kRingArrayRoom = 50000;
// The top of a segment is a grid of 9 x 9 vertices, 8 x 8 cells.
constexpr int kGridSide = 9;
constexpr int kGridCells = kGridSide - 1;
// Each segment numbers its vertices alike: 0 to 3 the top corners, 4 to 84 the grid, 85 to 88 the
// back, 89 to 92 the outer wall, 93 to 96 the inner wall. These starts must move together with
// kGridSide and kRingSegmentVertices.
constexpr int kFirstGridVertex = 4;
constexpr int kFirstBackVertex = 85;
constexpr int kFirstOuterWallVertex = 89;
constexpr int kFirstInnerWallVertex = 93;
constexpr double kTwoPi = 6.283185307179586;

struct RingPoint {
  Vec3 position;
  Vec2 uv;
};

// Linear in position and texture coordinate alike: t = 0 gives a, t = 1 gives b.
RingPoint blend(const RingPoint& a, const RingPoint& b, float t) {
  const float s = 1.0f - t;
  return RingPoint{Vec3(a.position.x * s + b.position.x * t, a.position.y * s + b.position.y * t,
                        a.position.z * s + b.position.z * t),
                   Vec2(a.uv.x * s + b.uv.x * t, a.uv.y * s + b.uv.y * t)};
}

Vec3 onCircle(float radius, float angle, float z) {
  return Vec3(radius * std::cos(angle), radius * std::sin(angle), z);
}

void putVertex(MeshObject& mesh, int32_t index, const Vec3& position, const Vec2& uv) {
  MeshVertex& v = mesh.vertices[index];
  // Resets the fields not set here to their defaults.
  v = MeshVertex{};
  v.position = position;
  v.uv0 = uv;
}

// Takes vertex numbers local to the segment and adds base; advances the caller's counter, so faces
// pack without gaps across segments.
void putFace(MeshObject& mesh, int32_t& face, int32_t base, int a, int b, int c) {
  MeshFace& f = mesh.faces[face++];
  f = MeshFace{};
  f.setIndices(static_cast<uint32_t>(base + a), static_cast<uint32_t>(base + b), static_cast<uint32_t>(base + c));
}

// i runs along the arc and j inwards from the outer edge; gridVertex(8, 8) = 4 + 8 + 72 = 84, the
// last number before the back.
int gridVertex(int i, int j) { return kFirstGridVertex + i + kGridSide * j; }

// The 97 vertices and 134 faces of segment s.
void buildSegment(MeshObject& mesh, int s, float r1, float r2, float h, float u, int32_t& face) {
  // A segment's end angle uses the same formula as the next one's start, so neighbouring edges
  // meet although they share no vertices. Segment 8 starts at a quarter turn.
  const float a0 = static_cast<float>(s * kTwoPi / kRingSegments);
  const float a1 = static_cast<float>((s + 1) * kTwoPi / kRingSegments);
  const float u0 = static_cast<float>(s) * u / kRingSegments;
  const float u1 = static_cast<float>(s + 1) * u / kRingSegments;
  const int32_t base = s * kRingSegmentVertices;

  // Top corners: outer a0, outer a1, inner a1, inner a0.
  const RingPoint corners[4] = {{onCircle(r2, a0, h), Vec2(0.0f, u0)},
                                {onCircle(r2, a1, h), Vec2(0.0f, u1)},
                                {onCircle(r1, a1, h), Vec2(1.0f, u1)},
                                {onCircle(r1, a0, h), Vec2(1.0f, u0)}};
  for (int k = 0; k < 4; ++k) putVertex(mesh, base + k, corners[k].position, corners[k].uv);
  for (int j = 0; j < kGridSide; ++j) {
    const float tj = static_cast<float>(j) / kGridCells;
    for (int i = 0; i < kGridSide; ++i) {
      const float ti = static_cast<float>(i) / kGridCells;
      // Blending between corners keeps the edges straight chords, not arcs, so the finely divided
      // top still meets the flat walls and the back.
      const RingPoint outer = blend(corners[0], corners[1], ti);
      const RingPoint inner = blend(corners[3], corners[2], ti);
      const RingPoint p = blend(outer, inner, tj);
      putVertex(mesh, base + gridVertex(i, j), p.position, p.uv);
    }
  }
  for (int k = 0; k < 4; ++k) {
    const Vec3& top = corners[k].position;
    // The back lies straight under the top corners and has one constant texture coordinate, hence
    // no texture detail.
    putVertex(mesh, base + kFirstBackVertex + k, Vec3(top.x, top.y, -h), Vec2(0.0f, 0.0f));
  }
  // Walls: (a0, +h), (a1, +h), (a1, -h), (a0, -h).
  const Vec2 wallUv[4] = {Vec2(0.0f, u0), Vec2(0.0f, u1), Vec2(1.0f, u1), Vec2(1.0f, u0)};
  const float wallAngle[4] = {a0, a1, a1, a0};
  const float wallZ[4] = {h, h, -h, -h};
  for (int k = 0; k < 4; ++k) {
    // The walls repeat the corner positions in vertices of their own because their texture
    // coordinates differ from the top's: here the first one runs down the height.
    putVertex(mesh, base + kFirstOuterWallVertex + k, onCircle(r2, wallAngle[k], wallZ[k]), wallUv[k]);
    putVertex(mesh, base + kFirstInnerWallVertex + k, onCircle(r1, wallAngle[k], wallZ[k]), wallUv[k]);
  }

  for (int i = 0; i < kGridCells; ++i) {
    for (int j = 0; j < kGridCells; ++j) {
      // Both triangles of a cell share the diagonal from (i, j) to (i + 1, j + 1) and turn the
      // same way. With r1 < r2, the cross product of their first two edges points to -z, into the
      // ring.
      putFace(mesh, face, base, gridVertex(i, j), gridVertex(i + 1, j + 1), gridVertex(i + 1, j));
      putFace(mesh, face, base, gridVertex(i, j), gridVertex(i, j + 1), gridVertex(i + 1, j + 1));
    }
  }
  // The corners go round the opposite way to the top's cells, since this side is seen from below.
  putFace(mesh, face, base, kFirstBackVertex, kFirstBackVertex + 1, kFirstBackVertex + 2);
  putFace(mesh, face, base, kFirstBackVertex, kFirstBackVertex + 2, kFirstBackVertex + 3);
  putFace(mesh, face, base, kFirstOuterWallVertex, kFirstOuterWallVertex + 1, kFirstOuterWallVertex + 2);
  putFace(mesh, face, base, kFirstOuterWallVertex, kFirstOuterWallVertex + 2, kFirstOuterWallVertex + 3);
  // The inner wall faces the centre: the reverse turn.
  putFace(mesh, face, base, kFirstInnerWallVertex, kFirstInnerWallVertex + 2, kFirstInnerWallVertex + 1);
  putFace(mesh, face, base, kFirstInnerWallVertex, kFirstInnerWallVertex + 3, kFirstInnerWallVertex + 2);
}

}  // namespace

MeshObject* buildRingMesh(float r1, float r2, float h, float u) {
  MeshObject* mesh = new MeshObject();
  // The arrays must exist before the segments are built, as putVertex and putFace write by index
  // without a bounds check.
  mesh->allocateArrays(kRingArrayRoom, kRingArrayRoom);
  int32_t face = 0;
  for (int s = 0; s < kRingSegments; ++s) buildSegment(*mesh, s, r1, r2, h, u, face);
  mesh->vertexCount = kRingSegments * kRingSegmentVertices;
  // The counter ends at 32 x (128 top + 2 back + 4 wall) = 4288, which must agree with
  // kRingSegmentFaces.
  mesh->faceCount = face;
  mesh->resolveFaceVertexPointers();
  mesh->computeNormalsWithoutMorphKeys(kAllFaces);
  mesh->clearMarks();
  return mesh;
}

}  // namespace kro
