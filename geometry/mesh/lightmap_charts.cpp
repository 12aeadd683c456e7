// Lightmap charting: each coplanar flood-fill region becomes a chart framed by
// a rectangle whose U axis runs along a boundary edge on the chart's convex
// hull; the chart's vertices get their uv1 in that rectangle. Charts are
// numbered by their lowest-indexed face, in the face marks. One edge index of
// the mesh serves every fill, and each chart's work stays within its faces.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/record_array_pair.h"
#include "geometry/mesh/edge_face_index.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "geometry/vector_ops.h"
#include "render/textures/lightmap_pages.h"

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

// Fills chart k from the lowest unmarked face and leaves the chart's faces in
// face order in chartFaces; -1 when every face has a chart.
int32_t fillNextChart(MeshObject& mesh, const EdgeFaceIndex& index, int32_t start, uint32_t k, const Tolerances& t,
                      std::vector<int32_t>& chartFaces) {
  const int32_t seed = firstUnmarkedFace(mesh, start);
  if (seed < 0) return -1;
  chartFaces.clear();
  floodFillCoplanarTag(mesh, index, seed, seed, k, t, chartFaces);
  // A seed whose own normal fails the test is not filled, yet belongs to the chart.
  if (mesh.faces[seed].mark == 0) chartFaces.push_back(seed);
  mesh.faces[seed].mark = k;
  std::sort(chartFaces.begin(), chartFaces.end());
  return seed;
}

// The chart's directed boundary edges, in the faces' winding. Walking the
// faces in order, an edge cancels the first listed edge that is its reverse,
// or else is appended; what stays, in the order of appending, is the boundary.
// The edges between two vertices cancel only among themselves, and those
// listed at any time all run one way, so each group is replayed on its own
// with the cancelled edge always the group's oldest.
void collectBoundary(const MeshObject& mesh, const std::vector<int32_t>& chartFaces,
                     std::vector<PairRecord>& boundary) {
  struct Edge {
    uint64_t pair;  // lower vertex << 32 | higher vertex
    int32_t order;
    int32_t from;
    int32_t to;
  };
  std::vector<Edge> edges;
  edges.reserve(3 * chartFaces.size());
  for (const int32_t f : chartFaces) {
    const uint32_t* v = mesh.faces[f].v;
    for (int e = 0; e < 3; ++e) {
      const uint32_t from = v[e];
      const uint32_t to = v[(e + 1) % 3];
      const uint64_t pair = (static_cast<uint64_t>(std::min(from, to)) << 32) | std::max(from, to);
      edges.push_back(Edge{pair, static_cast<int32_t>(edges.size()), static_cast<int32_t>(from),
                           static_cast<int32_t>(to)});
    }
  }
  std::vector<Edge> sorted(edges);
  std::sort(sorted.begin(), sorted.end(),
            [](const Edge& a, const Edge& b) { return a.pair != b.pair ? a.pair < b.pair : a.order < b.order; });

  std::vector<uint8_t> listed(edges.size(), 0);
  std::vector<int32_t> group;  // the group's listed edges, oldest first from head
  for (size_t i = 0; i < sorted.size();) {
    size_t end = i;
    while (end < sorted.size() && sorted[end].pair == sorted[i].pair) ++end;
    group.clear();
    size_t head = 0;
    for (; i < end; ++i) {
      const Edge& e = sorted[i];
      const bool cancels = head < group.size() && edges[static_cast<size_t>(group[head])].from == e.to &&
                           edges[static_cast<size_t>(group[head])].to == e.from;
      if (cancels) {
        listed[static_cast<size_t>(group[head++])] = 0;
      } else {
        listed[static_cast<size_t>(e.order)] = 1;
        group.push_back(e.order);
      }
    }
  }
  boundary.clear();
  for (const Edge& e : edges) {
    if (listed[static_cast<size_t>(e.order)]) boundary.push_back(PairRecord{e.from, e.to, 0, 0});
  }
}

struct FrameEdge {
  int32_t a;
  int32_t b;
  int32_t c;
};

// The boundary edge A -> B (with C, the end of the first other edge from B in
// list order) that scores |AC| + |AB| highest among the edges with the whole
// boundary on their inner side; false when there is none. An edge without
// length, or without a C, cannot frame the chart. The side test runs only for
// an edge that would beat the best score, which decides nothing else.
bool chooseFrameEdge(const MeshObject& mesh, const std::vector<PairRecord>& boundary, const Vec3& n,
                     float pointTolerance, FrameEdge& best) {
  const auto pos = [&](int32_t v) -> const Vec3& { return mesh.vertices[v].position; };
  // (start vertex, list position), ascending: the edges from a vertex in list order.
  std::vector<std::pair<int32_t, int32_t>> byStart(boundary.size());
  for (size_t i = 0; i < boundary.size(); ++i) byStart[i] = {boundary[i].start, static_cast<int32_t>(i)};
  std::sort(byStart.begin(), byStart.end());
  const auto nextFrom = [&](int32_t b, int32_t e) -> const PairRecord* {
    auto it = std::lower_bound(byStart.begin(), byStart.end(), std::make_pair(b, INT32_MIN));
    if (it != byStart.end() && it->first == b && it->second == e) ++it;
    return it != byStart.end() && it->first == b ? &boundary[static_cast<size_t>(it->second)] : nullptr;
  };

  float bestScore = 0.0f;
  bool found = false;
  for (size_t e = 0; e < boundary.size(); ++e) {
    const int32_t a = boundary[e].start;
    const int32_t b = boundary[e].end;
    const PairRecord* const next = nextFrom(b, static_cast<int32_t>(e));
    const Vec3 ab = sub3(pos(b), pos(a));
    if (next == nullptr || !(ab.lengthSquared() > 0.0f)) continue;
    const int32_t c = next->end;
    const float score = static_cast<float>(sub3(pos(c), pos(a)).length()) + static_cast<float>(ab.length());
    if (!(score > bestScore)) continue;
    const Vec3 p = unit3(cross3(n, ab));
    bool oneSided = true;
    for (size_t i = 0; i < boundary.size() && oneSided; ++i) {
      for (const int32_t v : {boundary[i].start, boundary[i].end}) {
        if (v != a && v != b && v != c && dot3(p, sub3(pos(v), pos(a))) > pointTolerance) oneSided = false;
      }
    }
    if (oneSided) {
      bestScore = score;
      best = FrameEdge{a, b, c};
      found = true;
    }
  }
  return found;
}

// A coordinate along an axis of no extent is 0 rather than a division by zero.
float ratio(float x, float extent) { return extent != 0.0f ? x / extent : 0.0f; }

// The vertex flags of the chart framed last: 1 on its vertices, 0 elsewhere.
// Only the first frame clears every vertex; later ones clear the vertices the
// previous frame set.
class ChartFlags {
 public:
  void set(MeshObject& mesh, const std::vector<int32_t>& chartFaces) {
    if (!started_) {
      for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].flag = 0;
      started_ = true;
    }
    for (const uint32_t i : flagged_) mesh.vertices[i].flag = 0;
    flagged_.clear();
    for (const int32_t f : chartFaces) {
      for (const uint32_t c : mesh.faces[f].v) {
        if (mesh.vertices[c].flag == 1) continue;
        mesh.vertices[c].flag = 1;
        flagged_.push_back(c);
      }
    }
  }
  const std::vector<uint32_t>& flagged() const { return flagged_; }

 private:
  bool started_ = false;
  std::vector<uint32_t> flagged_;
};

// Frames the chart and sets uv1 on its vertices.
void frameChart(MeshObject& mesh, const std::vector<int32_t>& chartFaces, const Vec3& n,
                const std::vector<PairRecord>& boundary, const FrameEdge& frame, bool full, LightmapChart& record,
                ChartFlags& flags) {
  const auto pos = [&](int32_t v) -> const Vec3& { return mesh.vertices[v].position; };
  const Vec3& pointB = pos(frame.b);
  const Vec3 u = unit3(sub3(pos(frame.a), pointB));
  const Vec3 v = unit3(cross3(n, u));

  float minU = 0.0f;
  float minV = 0.0f;
  for (const PairRecord& edge : boundary) {
    for (const int32_t w : {edge.start, edge.end}) {
      const Vec3 d = sub3(pos(w), pointB);
      if (dot3(d, u) < minU) minU = dot3(d, u);
      if (dot3(d, v) < minV) minV = dot3(d, v);
    }
  }
  const Vec3 origin = along(along(pointB, minU, u), minV, v);
  float maxU = 0.0f;
  float maxV = 0.0f;
  for (const PairRecord& edge : boundary) {
    for (const int32_t w : {edge.start, edge.end}) {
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

  flags.set(mesh, chartFaces);
  // The short form keeps half a texel of the lightmap clear on every side.
  const float size = static_cast<float>(lightmapSize);
  const float lo = full ? 0.0f : 0.5f / size;
  const float span = full ? 1.0f : (size - 0.5f) / size - lo;
  for (const uint32_t i : flags.flagged()) {
    MeshVertex& vertex = mesh.vertices[i];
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

LightmapChart* MeshObject::buildLightmapCharts(int fullRecords, const Tolerances& t) {
  for (int32_t f = 0; f < faceCount; ++f) faces[f].mark = 0;
  resolveFaceVertexPointers();
  computeNormals(kAllFaces, t);
  // The fills change marks only, so one index serves every chart.
  const EdgeFaceIndex index(*this);
  std::vector<int32_t> chartFaces;

  uint32_t chartCount = 0;
  for (int32_t seed = 0; (seed = fillNextChart(*this, index, seed, chartCount + 1, t, chartFaces)) >= 0;) {
    ++chartCount;
  }

  // Zeroed, so a chart that gets no frame reads as an empty rectangle.
  LightmapChart* const charts = new LightmapChart[chartCount + 2]();
  for (int32_t f = 0; f < faceCount; ++f) faces[f].mark = 0;
  std::vector<PairRecord> boundary;
  ChartFlags flags;
  int32_t seed = 0;
  for (uint32_t k = 1; k <= chartCount; ++k) {
    seed = fillNextChart(*this, index, seed, k, t, chartFaces);
    Vec3 n = faces[seed].normal;
    for (const int32_t f : chartFaces) {
      if (faces[f].normal.length() > 0.5) n = faces[f].normal;
    }
    collectBoundary(*this, chartFaces, boundary);
    FrameEdge frame{};
    if (boundary.size() < 3 || !chooseFrameEdge(*this, boundary, n, t.point, frame)) continue;
    frameChart(*this, chartFaces, n, boundary, frame, fullRecords != 0, charts[k], flags);
  }
  return charts;
}

}  // namespace kro
