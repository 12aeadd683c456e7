// The decal cut of the solid BSP: the caller's face records descend the tree,
// cut at every plane they cross, until each reaches a leaf. A record waiting at
// a node of depth k on side s (1 front, 0 back) carries the tag 2k + s; the
// front subtree is finished before the back one, so the tags of one depth never
// mix records of two nodes.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "geometry/bsp/solid_bsp.h"

namespace kro {

namespace {

// Tags 0xFFFE and 0xFFFF are the two results: no record may wait at depth
// 32,767 or below.
constexpr int32_t kFirstUnreachableDepth = 32767;

struct CutVisit {
  int32_t side;
  int32_t depth;
  SolidNode* node;
};

// The pending visits: the back children along the current path. Trees of
// ordinary depth stay in the fixed part, so the cut allocates nothing.
class CutVisitStack {
 public:
  void push(const CutVisit& visit) {
    if (size_ < kInline) {
      inline_[size_] = visit;
    } else {
      spill_.push_back(visit);
    }
    ++size_;
  }
  bool pop(CutVisit& visit) {
    if (size_ == 0) return false;
    --size_;
    if (size_ < kInline) {
      visit = inline_[size_];
    } else {
      visit = spill_.back();
      spill_.pop_back();
    }
    return true;
  }

 private:
  static constexpr size_t kInline = 64;
  CutVisit inline_[kInline]{};
  std::vector<CutVisit> spill_;
  size_t size_ = 0;
};

Vec3 lerp(const Vec3& a, const Vec3& b, float p) {
  const float q = 1.0f - p;
  return Vec3(a.x * q + b.x * p, a.y * q + b.y * p, a.z * q + b.z * p);
}

}  // namespace

void SolidBsp::splitPolygons(int32_t side, int32_t depth, SolidNode* node, float sign, const Tolerances& tolerances) {
  const float t = tolerances.point * sign;
  CutVisitStack pending;
  pending.push({side, depth, node});
  CutVisit visit{};
  while (pending.pop(visit)) {
    if (visit.node == nullptr || visit.depth < 0 || visit.depth >= kFirstUnreachableDepth) continue;
    const uint16_t tag = static_cast<uint16_t>(2 * visit.depth + visit.side);
    const SolidNode& at = *visit.node;
    if (at.kind != kSolidNodeSplit) {
      const uint16_t result = at.kind == kSolidNodeSolid ? kSolidCutInside : kSolidCutOutside;
      for (int32_t r = 0; r < polygonCount; ++r) {
        if (polygons[r].mark == tag) polygons[r].mark = result;
      }
      continue;
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
      const Vec3& p = vertices[i].worldPosition;
      vertices[i].scratch = p.x * at.plane[0] + p.y * at.plane[1] + p.z * at.plane[2] + at.plane[3];
    }
    const bool childrenReachable = visit.depth + 1 < kFirstUnreachableDepth;
    const uint16_t frontTag = childrenReachable ? static_cast<uint16_t>(2 * visit.depth + 3) : kSolidCutOutside;
    const uint16_t backTag = childrenReachable ? static_cast<uint16_t>(2 * visit.depth + 2) : kSolidCutOutside;
    bool anyFront = false;
    bool anyBack = false;
    const int32_t passCount = polygonCount;  // pieces written in this pass wait for the children
    for (int32_t r = 0; r < passCount; ++r) {
      TriangulatedFace& face = polygons[r];
      if (face.mark != tag) continue;
      if (face.v[0] >= static_cast<uint32_t>(vertexCount) || face.v[1] >= static_cast<uint32_t>(vertexCount) ||
          face.v[2] >= static_cast<uint32_t>(vertexCount)) {
        face.mark = kSolidCutOutside;
        continue;
      }
      float dist[3];
      int inFront = 0;
      for (int i = 0; i < 3; ++i) {
        dist[i] = vertices[face.v[i]].scratch;
        if (dist[i] > t) ++inFront;
      }
      if (inFront == 3 || inFront == 0) {
        face.mark = inFront == 3 ? frontTag : backTag;
        (inFront == 3 ? anyFront : anyBack) = true;
        continue;
      }
      const float s = inFront == 1 ? 1.0f : -1.0f;
      int lone = -1;
      float best = 0.0f;
      for (int i = 0; i < 3; ++i) {
        const float v = s * dist[i];
        if (v > -s * tolerances.point && (lone < 0 || v > best)) {
          lone = i;
          best = v;
        }
      }
      if (lone < 0) {  // two in front and the third exactly at the threshold
        face.mark = frontTag;
        anyFront = true;
        continue;
      }
      const bool room = static_cast<int64_t>(polygonCount) + 2 <= polygonCapacity &&
                        static_cast<int64_t>(vertexCount) + 2 <= vertexCapacity;
      if (!childrenReachable || !room) {
        face.mark = kSolidCutOutside;
        continue;
      }
      const uint32_t a = face.v[lone];
      const uint32_t b = face.v[(lone + 1) % 3];
      const uint32_t c = face.v[(lone + 2) % 3];
      const float da = dist[lone];
      const float p1 = -da / (dist[(lone + 1) % 3] - da);
      const float p2 = -da / (dist[(lone + 2) % 3] - da);
      const uint32_t i1 = static_cast<uint32_t>(vertexCount);
      const uint32_t i2 = i1 + 1;
      for (const uint32_t i : {i1, i2}) {
        const uint32_t to = i == i1 ? b : c;
        const float p = i == i1 ? p1 : p2;
        vertices[i].position = lerp(vertices[a].position, vertices[to].position, p);
        vertices[i].worldPosition = lerp(vertices[a].worldPosition, vertices[to].worldPosition, p);
        vertices[i].flag = 0;
      }
      vertexCount += 2;
      const uint16_t loneTag = s > 0.0f ? frontTag : backTag;
      const uint16_t otherTag = s > 0.0f ? backTag : frontTag;
      const uint32_t corners[3][3] = {{a, i1, i2}, {i2, i1, b}, {i2, b, c}};
      TriangulatedFace* const pieces[3] = {&face, &polygons[polygonCount], &polygons[polygonCount + 1]};
      for (int k = 0; k < 3; ++k) {
        TriangulatedFace& piece = *pieces[k];
        if (k > 0) {
          piece.texture = face.texture;
          piece.uvMap0 = face.uvMap0;
          piece.material = face.material;
        }
        piece.mark = k == 0 ? loneTag : otherTag;
        piece.cut = 1;
        for (int i = 0; i < 3; ++i) {
          piece.v[i] = corners[k][i];
          piece.vp[i] = &vertices[corners[k][i]];
        }
      }
      polygonCount += 2;
      anyFront = true;
      anyBack = true;
    }
    if (!childrenReachable) continue;
    if (anyBack) pending.push({0, visit.depth + 1, at.back});
    if (anyFront) pending.push({1, visit.depth + 1, at.front});
  }
}

}  // namespace kro
