// The cut of a mesh's candidate faces by one shadow tree: its distinct planes
// are gathered, the faces are cut by each plane in turn (faces sharing an edge
// share the crossing, so no crack opens), and the pieces are sorted into lit and
// shadowed by the tree. Trees are walked with explicit stacks: a tree is as deep
// as its shadow polygons.
#include <cmath>
#include <utility>
#include <vector>

#include "geometry/bsp/bsp_build.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/modelling/chained_index.h"
#include "geometry/shadow_split/shadow_split_support.h"

namespace kro {

namespace {

// Cosine above which two plane normals count as the same direction.
constexpr float kSamePlaneCosine = 0.99995f;

bool sameCutPlane(const Plane& p, const Plane& q, float tolerance) {
  const float cosine = p.a * q.a + p.b * q.b + p.c * q.c;
  const float offsetTolerance = 10.0f * tolerance;
  if (cosine > kSamePlaneCosine) return std::fabs(p.d - q.d) < offsetTolerance;
  if (cosine < -kSamePlaneCosine) return std::fabs(p.d + q.d) < offsetTolerance;
  return false;
}

// The crossing slots of one plane's pass, one per undirected edge, made when
// a face first asks for its edge: every edge asked for belongs to a face of
// the pass, so this answers as a table of all the faces' edges would.
class CrossingSlots {
 public:
  struct Slot {
    uint64_t key;
    uint32_t vertex;
    const MeshVertex* at;  // null: not filled yet
  };

  // Room for the edges of `faces` faces cutting at most two each.
  void reset(size_t faces) {
    size_t size = 16;
    while (size < 4 * faces) size *= 2;
    slots_.assign(size, Slot{kNoKey, 0, nullptr});
  }

  Slot& find(uint32_t a, uint32_t b) {
    const uint64_t key = a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(mixBits(key)) & mask;
    while (slots_[i].key != kNoKey && slots_[i].key != key) i = (i + 1) & mask;
    slots_[i].key = key;
    return slots_[i];
  }

 private:
  // No edge joins a vertex to itself with both indices at the maximum.
  static constexpr uint64_t kNoKey = ~uint64_t{0};
  std::vector<Slot> slots_;
};

}  // namespace

void ShadowBsp::collectTreePlanes(const ShadowNode* node, const Tolerances& t) {
  std::vector<const ShadowNode*> pending;
  if (node != nullptr) pending.push_back(node);
  while (!pending.empty()) {
    const ShadowNode* const at = pending.back();
    pending.pop_back();
    if (at->kind <= 254) continue;
    Plane plane = at->plane;
    plane.normalize();
    bool stored = false;
    for (const LinkedListNode<Plane>* p = planes.head; p != nullptr && !stored; p = p->next) {
      stored = sameCutPlane(p->payload, plane, t.point);
    }
    if (!stored) planes.append(plane);
    pending.push_back(at->back);
    pending.push_back(at->front);
  }
}

bool ShadowBsp::splitFacesByPlanes(int32_t depth, std::vector<TriangulatedFace>& faces, const Tolerances& t) {
  pieceFaces.clear();
  CrossingSlots slots;
  const LinkedListNode<Plane>* planeNode = planes.head;
  for (int32_t k = 0; k < depth && planeNode != nullptr; ++k) planeNode = planeNode->next;
  for (; planeNode != nullptr; planeNode = planeNode->next) {
    const Plane& plane = planeNode->payload;
    const size_t count = faces.size();
    slots.reset(count);
    // The crossing of edge a-b at p: the edge's slot when filled, else an end
    // within t.coplanar, else a new work vertex; the choice fills the slot.
    const auto crossing = [&](const TriangulatedFace& face, int a, int b, float p, uint32_t& index) {
      CrossingSlots::Slot& slot = slots.find(face.v[a], face.v[b]);
      if (slot.at == nullptr) {
        if (p < t.coplanar) {
          slot.vertex = face.v[a];
          slot.at = face.vp[a];
        } else if (p > 1.0f - t.coplanar) {
          slot.vertex = face.v[b];
          slot.at = face.vp[b];
        } else {
          const MeshVertex& va = *face.vp[a];
          const MeshVertex& vb = *face.vp[b];
          MeshVertex made{};
          made.position = lerp3(va.position, vb.position, p);
          made.worldPosition = lerp3(va.worldPosition, vb.worldPosition, p);
          made.uv0 = lerp2(va.uv0, vb.uv0, p);
          made.uv1 = lerp2(va.uv1, vb.uv1, p);
          slot.vertex = static_cast<uint32_t>(workVertices.count);
          slot.at = appendWorkVertex(made);
        }
      }
      index = slot.vertex;
      return slot.at;
    };
    for (size_t f = 0; f < count; ++f) {
      const TriangulatedFace face = faces[f];
      float dist[3];
      int inFront = 0;
      for (int i = 0; i < 3; ++i) {
        dist[i] = planeDistance(plane, face.vp[i]->worldPosition);
        if (dist[i] > -t.point) ++inFront;
      }
      if (inFront == 0 || inFront == 3) continue;
      const LoneCorner lone = findLoneCorner(dist, inFront, t.point);
      if (lone.corner < 0) continue;
      if (!crossingInsideEdge(lone.p1, t.coplanar) && !crossingInsideEdge(lone.p2, t.coplanar)) continue;
      if (faces.size() + 2 > splitFaceLimit) return false;
      const int a = lone.corner;
      uint32_t i1 = 0;
      uint32_t i2 = 0;
      const MeshVertex* const p1 = crossing(face, a, (a + 1) % 3, lone.p1, i1);
      const MeshVertex* const p2 = crossing(face, a, (a + 2) % 3, lone.p2, i2);
      TriangulatedFace pieces[3];
      cutFacePieces(face, a, i1, p1, i2, p2, pieces);
      faces[f] = pieces[0];
      faces.push_back(pieces[1]);
      faces.push_back(pieces[2]);
    }
  }
  for (const TriangulatedFace& face : faces) pieceFaces.append(face);
  return true;
}

void ShadowBsp::classifyPolygonList(const ShadowNode* node, const LinkedList<TriangulatedFace>& faces,
                                    int32_t lightBit, const Tolerances& t) {
  if (node == nullptr || faces.count == 0) return;
  struct Work {
    const ShadowNode* node;
    std::vector<TriangulatedFace> faces;
  };
  std::vector<Work> pending;
  pending.push_back({node, {}});
  for (const LinkedListNode<TriangulatedFace>* f = faces.head; f != nullptr; f = f->next) {
    pending.back().faces.push_back(f->payload);
  }
  const float threshold = shadowSampleThreshold(t);
  const uint16_t keep = static_cast<uint16_t>(~static_cast<uint32_t>(lightBit));
  while (!pending.empty()) {
    Work work = std::move(pending.back());
    pending.pop_back();
    if (work.node->kind <= 254) {
      const bool lit = work.node->kind == kShadowLeafLit;
      for (TriangulatedFace& face : work.faces) {
        if (!lit) face.mark &= keep;
        (lit ? litFaces : unlitFaces).append(face);
      }
      continue;
    }
    std::vector<TriangulatedFace> front;
    std::vector<TriangulatedFace> back;
    for (const TriangulatedFace& face : work.faces) {
      const Vec3 centre = cornerMean(face.vp[0]->worldPosition, face.vp[1]->worldPosition, face.vp[2]->worldPosition);
      (planeDistance(work.node->plane, centre) > threshold ? front : back).push_back(face);
    }
    // The front subtree first: the pieces reach the lists in the order of the tree.
    if (!back.empty()) pending.push_back({work.node->back, std::move(back)});
    if (!front.empty()) pending.push_back({work.node->front, std::move(front)});
  }
}

}  // namespace kro
