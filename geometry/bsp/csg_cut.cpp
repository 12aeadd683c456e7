// The CSG's cut: every face record of A is cut once by each distinct plane of
// B's tree. A straddling record becomes three, the lone corner's triangle in
// place and two after the records already in the array; the crossing vertex
// of an edge is kept in a slot per undirected edge, so two records sharing the
// edge share it and the cut leaves no cracks. The slots live in a hash, so a
// pass is linear in its records.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/bsp/solid_bsp.h"
#include "geometry/polygon/key_index_map.h"
#include "geometry/vector_ops.h"

namespace kro {
namespace {

struct Crossing {
  uint32_t index;
  const MeshVertex* vertex;
};

double component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Every piece of a record lies within the record's corners, so a plane that
// passes clear of an input record's box cuts none of its pieces. The boxes
// only choose the records to test; each one chosen gets the exact test.
struct PieceGroup {
  double lo[3];
  double hi[3];
  std::vector<int32_t> records;  // ascending: pieces are appended in order
};

PieceGroup groupOf(const TriangulatedFace& face, int32_t index) {
  PieceGroup g{};
  for (int axis = 0; axis < 3; ++axis) {
    g.lo[axis] = g.hi[axis] = component(face.vp[0]->worldPosition, axis);
    for (int k = 1; k < 3; ++k) {
      const double v = component(face.vp[k]->worldPosition, axis);
      if (v < g.lo[axis]) g.lo[axis] = v;
      if (v > g.hi[axis]) g.hi[axis] = v;
    }
  }
  // A corner that is not finite leaves no box: the group is always tested.
  for (int axis = 0; axis < 3; ++axis) {
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(component(face.vp[k]->worldPosition, axis))) g.lo[0] = g.hi[0] = std::nan("");
    }
  }
  g.records.push_back(index);
  return g;
}

// True when the plane may put one corner of a piece of the group on the other
// side of -tolerance from another. The margin covers the rounding of the
// crossing vertices and of the distances in single precision.
bool planeMayCut(const PlaneD& plane, const PieceGroup& g, float tolerance) {
  double centre = plane.d;
  double reach = 0.0;
  double size = std::fabs(plane.d);
  const double n[3] = {plane.a, plane.b, plane.c};
  for (int axis = 0; axis < 3; ++axis) {
    const double mid = 0.5 * (g.lo[axis] + g.hi[axis]);
    centre += n[axis] * mid;
    reach += std::fabs(n[axis]) * 0.5 * (g.hi[axis] - g.lo[axis]);
    size += std::fabs(n[axis]) * (std::fabs(mid) + g.hi[axis] - g.lo[axis]);
  }
  const double margin = 1e-5 * (1.0 + size);
  const double threshold = -static_cast<double>(tolerance);
  // A NaN box or plane falls through to the exact test.
  return !(centre - reach > threshold + margin) && !(centre + reach < threshold - margin);
}

// One cut pass by one plane; a corner counts in front down to -tolerance, and
// a crossing within tolerance of an edge's end takes that end.
class CutPass {
 public:
  CutPass(const PlaneD& plane, LinkedList<MeshVertex>& workVertices, size_t limit, float tolerance)
      : plane_(plane), workVertices_(workVertices), limit_(limit), tolerance_(tolerance) {
    slots_.clear(64);
  }

  // Cuts the chosen records (ascending indices of records present at the
  // start of the pass); false when the pieces would pass the limit. The new
  // pieces join their record's group.
  bool run(std::vector<TriangulatedFace>& records, const std::vector<int32_t>& chosen,
           std::vector<int32_t>& groupOfRecord, std::vector<PieceGroup>& groups) {
    for (const int32_t r : chosen) {
      if (!cut(records, static_cast<size_t>(r))) return false;
      const int32_t g = groupOfRecord[static_cast<size_t>(r)];
      while (groupOfRecord.size() < records.size()) {
        groups[static_cast<size_t>(g)].records.push_back(static_cast<int32_t>(groupOfRecord.size()));
        groupOfRecord.push_back(g);
      }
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
      if (d[k] > -tolerance_) ++inFront;
    }
    if (inFront == 0 || inFront == 3) return true;
    // The lone corner: the one in front of two behind, or behind two in front.
    const float s = inFront == 1 ? 1.0f : -1.0f;
    int lone = -1;
    for (int k = 0; k < 3; ++k) {
      if (s * d[k] > -s * tolerance_ && (lone < 0 || s * d[k] > s * d[lone])) lone = k;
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
    if (p > 1.0f - tolerance_) {
      chosen = b;
    } else if (!(p < tolerance_)) {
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
  const float tolerance_;
  KeyIndexMap slots_;
  std::vector<Crossing> crossings_;
};

}  // namespace

bool SolidBsp::pushPolygons(int32_t depth, std::vector<TriangulatedFace>& records, int32_t count,
                            const Tolerances& t) {
  size_t m = count > 0 ? static_cast<size_t>(count) : 0;
  const size_t limit = csgRecordLimit > 0 ? static_cast<size_t>(csgRecordLimit) : 0;
  if (m > records.size() || m > limit) return false;
  records.resize(m);
  std::vector<PieceGroup> groups;
  std::vector<int32_t> groupOfRecord(m);
  groups.reserve(m);
  for (size_t r = 0; r < m; ++r) {
    groups.push_back(groupOf(records[r], static_cast<int32_t>(r)));
    groupOfRecord[r] = static_cast<int32_t>(r);
  }
  std::vector<int32_t> chosen;
  int32_t k = 0;
  for (const LinkedListNode<PlaneD>* plane = planes.head; plane != nullptr; plane = plane->next, ++k) {
    if (k < depth) continue;
    chosen.clear();
    for (const PieceGroup& g : groups) {
      if (planeMayCut(plane->payload, g, t.point)) chosen.insert(chosen.end(), g.records.begin(), g.records.end());
    }
    // Records are cut in array order, which fixes the order of the pieces.
    std::sort(chosen.begin(), chosen.end());
    CutPass pass(plane->payload, workVertices, limit, t.point);
    if (!pass.run(records, chosen, groupOfRecord, groups)) return false;
  }
  m = records.size();
  pieceFaces.clear();
  for (size_t r = 0; r < m; ++r) pieceFaces.append(records[r]);
  return true;
}

}  // namespace kro
