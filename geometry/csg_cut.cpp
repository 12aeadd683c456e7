// The CSG's cut: every face record of A is cut once by each distinct plane of
// B's tree. A straddling record becomes three, the lone corner's triangle in
// place and two after the records already in the array; the crossing vertex
// of an edge is kept in a slot per undirected edge, so two records sharing the
// edge share it and the cut leaves no cracks. The slots live in a hash, so a
// pass is linear in its records.
#include <vector>

#include "foundation/math_globals.h"
#include "geometry/key_index_map.h"
#include "geometry/solid_bsp.h"

namespace kro {
namespace {

struct Crossing {
  uint32_t index;
  const MeshVertex* vertex;
};

float lerp(float a, float b, float p) { return a * (1.0f - p) + b * p; }

Vec3 lerp3(const Vec3& a, const Vec3& b, float p) {
  return Vec3(lerp(a.x, b.x, p), lerp(a.y, b.y, p), lerp(a.z, b.z, p));
}

Vec2 lerp2(const Vec2& a, const Vec2& b, float p) { return Vec2(lerp(a.x, b.x, p), lerp(a.y, b.y, p)); }

// One cut pass by one plane.
class CutPass {
 public:
  CutPass(const PlaneD& plane, LinkedList<MeshVertex>& workVertices, size_t limit)
      : plane_(plane), workVertices_(workVertices), limit_(limit) {
    slots_.clear(64);
  }

  // Cuts records [0, count); false when the pieces would pass the limit.
  bool run(std::vector<TriangulatedFace>& records, size_t count) {
    for (size_t r = 0; r < count; ++r) {
      if (!cut(records, r)) return false;
    }
    return true;
  }

 private:
  float distance(const MeshVertex& v) const {
    const Vec3& p = v.worldPosition;
    return static_cast<float>(plane_.a * p.x + plane_.b * p.y + plane_.c * p.z + plane_.d);
  }

  bool cut(std::vector<TriangulatedFace>& records, size_t r) {
    const TriangulatedFace face = records[r];
    float d[3];
    int inFront = 0;
    for (int k = 0; k < 3; ++k) {
      d[k] = distance(*face.vp[k]);
      if (d[k] > -pointTolerance) ++inFront;
    }
    if (inFront == 0 || inFront == 3) return true;
    // The lone corner: the one in front of two behind, or behind two in front.
    const float s = inFront == 1 ? 1.0f : -1.0f;
    int lone = -1;
    for (int k = 0; k < 3; ++k) {
      if (s * d[k] > -s * pointTolerance && (lone < 0 || s * d[k] > s * d[lone])) lone = k;
    }
    if (lone < 0) return true;
    if (records.size() + 2 > limit_) return false;
    const int ia = lone;
    const int ib = (lone + 1) % 3;
    const int ic = (lone + 2) % 3;
    const Crossing a{face.v[ia], face.vp[ia]};
    const Crossing b{face.v[ib], face.vp[ib]};
    const Crossing c{face.v[ic], face.vp[ic]};
    const Crossing i1 = crossing(a, b, d[ia], d[ib]);
    const Crossing i2 = crossing(a, c, d[ia], d[ic]);
    records[r] = piece(face, a, i1, i2);
    records.push_back(piece(face, i2, i1, b));
    records.push_back(piece(face, i2, b, c));
    return true;
  }

  static TriangulatedFace piece(const TriangulatedFace& from, const Crossing& p, const Crossing& q,
                                const Crossing& r) {
    TriangulatedFace to = from;
    to.v[0] = p.index;
    to.v[1] = q.index;
    to.v[2] = r.index;
    to.vp[0] = p.vertex;
    to.vp[1] = q.vertex;
    to.vp[2] = r.vertex;
    return to;
  }

  // The crossing of edge a-b: the edge's slot when filled, else an end near
  // it or a new work vertex, stored in the slot.
  Crossing crossing(const Crossing& a, const Crossing& b, float da, float db) {
    int32_t& slot = slots_.at(undirectedPairKey(a.index, b.index));
    if (slot != KeyIndexMap::kAbsent) return crossings_[static_cast<size_t>(slot)];
    const float p = -da / (db - da);
    Crossing chosen = a;
    if (p > 1.0f - pointTolerance) {
      chosen = b;
    } else if (!(p < pointTolerance)) {
      MeshVertex v{};
      v.position = lerp3(a.vertex->position, b.vertex->position, p);
      v.worldPosition = lerp3(a.vertex->worldPosition, b.vertex->worldPosition, p);
      v.uv0 = lerp2(a.vertex->uv0, b.vertex->uv0, p);
      v.uv1 = lerp2(a.vertex->uv1, b.vertex->uv1, p);
      const uint32_t index = static_cast<uint32_t>(workVertices_.count);
      chosen = Crossing{index, &workVertices_.append(v)->payload};
    }
    slot = static_cast<int32_t>(crossings_.size());
    crossings_.push_back(chosen);
    return chosen;
  }

  const PlaneD& plane_;
  LinkedList<MeshVertex>& workVertices_;
  const size_t limit_;
  KeyIndexMap slots_;
  std::vector<Crossing> crossings_;
};

}  // namespace

bool SolidBsp::pushPolygons(int32_t depth, std::vector<TriangulatedFace>& records, int32_t count) {
  size_t m = count > 0 ? static_cast<size_t>(count) : 0;
  const size_t limit = csgRecordLimit > 0 ? static_cast<size_t>(csgRecordLimit) : 0;
  if (m > records.size() || m > limit) return false;
  int32_t k = 0;
  for (const LinkedListNode<PlaneD>* plane = planes.head; plane != nullptr; plane = plane->next, ++k) {
    if (k < depth) continue;
    CutPass pass(plane->payload, workVertices, limit);
    records.resize(m);
    if (!pass.run(records, m)) return false;
    m = records.size();
  }
  pieceFaces.clear();
  for (size_t r = 0; r < m; ++r) pieceFaces.append(records[r]);
  return true;
}

}  // namespace kro
