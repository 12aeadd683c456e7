// Lightmap charting: each coplanar flood-fill region becomes a chart framed by
// a rectangle whose U axis runs along a boundary edge on the chart's convex
// hull; the chart's vertices get their uv1 in that rectangle. Charts are
// numbered by their lowest-indexed face, in the face marks.
#include <vector>

#include "foundation/record_array_pair.h"
#include "geometry/mesh_object.h"
#include "geometry/tolerances.h"
#include "geometry/vector_ops.h"
#include "render/lightmap_pages.h"

namespace kro {
namespace {

Vec3 along(const Vec3& origin, float scale, const Vec3& axis) {
  return Vec3(origin.x + scale * axis.x, origin.y + scale * axis.y, origin.z + scale * axis.z);
}

// The lowest-indexed face from start on whose mark is 0, or -1.
int32_t firstUnmarkedFace(const MeshObject& mesh, int32_t start) {
  for (int32_t f = start; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark == 0) return f;
  }
  return -1;
}

// Fills chart k from the lowest unmarked face; -1 when every face has a chart.
int32_t fillNextChart(MeshObject& mesh, int32_t start, uint32_t k) {
  const int32_t seed = firstUnmarkedFace(mesh, start);
  if (seed < 0) return -1;
  mesh.floodFillCoplanarTag(seed, seed, k);
  mesh.faces[seed].mark = k;
  return seed;
}

// The chart's directed boundary edges, in the faces' winding: every face edge
// whose reverse is not already listed; a reverse that is moves to the second
// array as interior.
void collectBoundary(const MeshObject& mesh, uint32_t k, RecordArrayPair& edges) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    if (face.mark != k) continue;
    for (int e = 0; e < 3; ++e) {
      const int32_t from = static_cast<int32_t>(face.v[e]);
      const int32_t to = static_cast<int32_t>(face.v[(e + 1) % 3]);
      int reverse = -1;
      for (int i = 0; i < edges.firstCount && reverse < 0; ++i) {
        if (edges.first[i].start == to && edges.first[i].end == from) reverse = i;
      }
      if (reverse >= 0) {
        edges.moveToSecond(reverse);
      } else {
        edges.first[edges.firstCount++] = PairRecord{from, to, 0, 0};
      }
    }
  }
}

struct FrameEdge {
  int32_t a;
  int32_t b;
  int32_t c;
};

// The boundary edge A -> B (with C, the end of the next unused edge from B)
// that scores |AC| + |AB| highest among the edges with the whole boundary on
// their inner side; false when there is none. An edge without length, or
// without a C, cannot frame the chart.
bool chooseFrameEdge(const MeshObject& mesh, RecordArrayPair& edges, const Vec3& n,
                     FrameEdge& best) {
  const auto pos = [&](int32_t v) -> const Vec3& { return mesh.vertices[v].position; };
  float bestScore = 0.0f;
  bool found = false;
  for (int e = 0; e < edges.firstCount; ++e) {
    PairRecord& edge = edges.first[e];
    const int32_t a = edge.start;
    const int32_t b = edge.end;
    edge.used = 1;
    PairRecord* next = nullptr;
    for (int i = 0; i < edges.firstCount && next == nullptr; ++i) {
      if (edges.first[i].used == 0 && edges.first[i].start == b) next = &edges.first[i];
    }
    const Vec3 ab = sub3(pos(b), pos(a));
    if (next != nullptr && ab.lengthSquared() > 0.0f) {
      next->used = 1;
      const int32_t c = next->end;
      const Vec3 p = unit3(cross3(n, ab));
      bool oneSided = true;
      for (int i = 0; i < edges.firstCount && oneSided; ++i) {
        for (const int32_t v : {edges.first[i].start, edges.first[i].end}) {
          if (v != a && v != b && v != c && dot3(p, sub3(pos(v), pos(a))) > pointTolerance) {
            oneSided = false;
          }
        }
      }
      const float score =
          static_cast<float>(sub3(pos(c), pos(a)).length()) + static_cast<float>(ab.length());
      if (oneSided && score > bestScore) {
        bestScore = score;
        best = FrameEdge{a, b, c};
        found = true;
      }
      next->used = 0;
    }
    edge.used = 0;
  }
  return found;
}

// A coordinate along an axis of no extent is 0 rather than a division by zero.
float ratio(float x, float extent) { return extent != 0.0f ? x / extent : 0.0f; }

// Frames chart k and sets uv1 on its vertices.
void frameChart(MeshObject& mesh, uint32_t k, const Vec3& n, const RecordArrayPair& edges,
                const FrameEdge& frame, bool full, LightmapChart& record) {
  const auto pos = [&](int32_t v) -> const Vec3& { return mesh.vertices[v].position; };
  const Vec3& pointB = pos(frame.b);
  const Vec3 u = unit3(sub3(pos(frame.a), pointB));
  const Vec3 v = unit3(cross3(n, u));

  float minU = 0.0f;
  float minV = 0.0f;
  for (int i = 0; i < edges.firstCount; ++i) {
    for (const int32_t w : {edges.first[i].start, edges.first[i].end}) {
      const Vec3 d = sub3(pos(w), pointB);
      if (dot3(d, u) < minU) minU = dot3(d, u);
      if (dot3(d, v) < minV) minV = dot3(d, v);
    }
  }
  const Vec3 origin = along(along(pointB, minU, u), minV, v);
  float maxU = 0.0f;
  float maxV = 0.0f;
  for (int i = 0; i < edges.firstCount; ++i) {
    for (const int32_t w : {edges.first[i].start, edges.first[i].end}) {
      const Vec3 d = sub3(pos(w), origin);
      if (absFloat(dot3(d, u)) > maxU) maxU = absFloat(dot3(d, u));
      if (absFloat(dot3(d, v)) > maxV) maxV = absFloat(dot3(d, v));
    }
  }

  record.origin = origin;
  record.uEnd = along(origin, maxU, u);
  record.vEnd = along(origin, maxV, v);
  record.normal = n;
  if (full) {
    const Vec2& uvB = mesh.vertices[frame.b].uv0;
    const Vec2& uvA = mesh.vertices[frame.a].uv0;
    const Vec2& uvC = mesh.vertices[frame.c].uv0;
    record.uvToA = Vec3(uvA.x - uvB.x, uvA.y - uvB.y, 0.0f);
    record.uvToC = Vec3(uvC.x - uvB.x, uvC.y - uvB.y, 0.0f);
  }

  for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].flag = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark != k) continue;
    for (const uint32_t c : mesh.faces[f].v) mesh.vertices[c].flag = 1;
  }
  // The short form keeps half a texel of the lightmap clear on every side.
  const float size = static_cast<float>(lightmapSize);
  const float lo = full ? 0.0f : 0.5f / size;
  const float span = full ? 1.0f : (size - 0.5f) / size - lo;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    MeshVertex& vertex = mesh.vertices[i];
    if (vertex.flag == 0) continue;
    const Vec3 d = sub3(vertex.position, origin);
    const float s = ratio(dot3(d, u), maxU);
    const float t = ratio(dot3(d, v), maxV);
    if (full) {
      vertex.uv1.set(s, t);
    } else {
      vertex.uv1.set(lo + s * span, lo + t * span);
    }
  }
}

}  // namespace

LightmapChart* MeshObject::buildLightmapCharts(int fullRecords) {
  for (int32_t f = 0; f < faceCount; ++f) faces[f].mark = 0;
  resolveFaceVertexPointers();
  computeNormals(kAllFaces);

  uint32_t chartCount = 0;
  for (int32_t seed = 0; (seed = fillNextChart(*this, seed, chartCount + 1)) >= 0;) ++chartCount;

  // Zeroed, so a chart that gets no frame reads as an empty rectangle.
  LightmapChart* const charts = new LightmapChart[chartCount + 2]();
  for (int32_t f = 0; f < faceCount; ++f) faces[f].mark = 0;
  std::vector<PairRecord> boundary;
  std::vector<PairRecord> interior;
  int32_t seed = 0;
  for (uint32_t k = 1; k <= chartCount; ++k) {
    seed = fillNextChart(*this, seed, k);
    Vec3 n = faces[seed].normal;
    int32_t chartFaces = 0;
    for (int32_t f = 0; f < faceCount; ++f) {
      if (faces[f].mark != k) continue;
      ++chartFaces;
      if (faces[f].normal.length() > 0.5) n = faces[f].normal;
    }

    const size_t capacity = 3 * static_cast<size_t>(chartFaces) + 3;
    boundary.assign(capacity, PairRecord{});
    interior.assign(capacity, PairRecord{});
    RecordArrayPair edges;
    edges.first = boundary.data();
    edges.second = interior.data();
    collectBoundary(*this, k, edges);
    FrameEdge frame{};
    if (edges.firstCount < 3 || !chooseFrameEdge(*this, edges, n, frame)) continue;
    frameChart(*this, k, n, edges, frame, fullRecords != 0, charts[k]);
  }
  return charts;
}

}  // namespace kro
