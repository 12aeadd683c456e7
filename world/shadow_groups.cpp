// From the faces in the accumulator that turn away from a light to shadow
// trees: coplanar regions, groups of at most six faces, the outline loops of
// each group and the shadow-volume polygons a tree is built from.
#include <algorithm>
#include <vector>

#include "world/world.h"

namespace kro {

namespace {

// Small groups keep each tree small; the lightmapper asks every tree per texel.
constexpr int32_t kGroupFaces = 6;
constexpr uint32_t kFirstRegion = 2;
constexpr float kCapNormalLength = 0.5f;

Vec3 shadowSub(const Vec3& a, const Vec3& b) { return a.minus(b.x, b.y, b.z); }
Vec3 add(const Vec3& a, const Vec3& b) { return a.plus(b.x, b.y, b.z); }
Vec3 crossOf(const Vec3& a, const Vec3& b) { return a.cross(b.x, b.y, b.z); }
Vec3 unit(Vec3 v) {
  v.normalize();
  return v;
}

BspPolygon& appendPolygon(LinkedList<BspPolygon>& list) {
  LinkedListNode<BspPolygon>* const node = list.append();
  node->payload.normal = Vec3(0, 0, 0);
  node->payload.point = Vec3(0, 0, 0);
  return node->payload;
}

void appendTriangle(BspPolygon& polygon, const Vec3& a, const Vec3& b, const Vec3& c) {
  polygon.triangles.append(BspTriangle{{a, b, c}});
}

}  // namespace

Vec3* appendShadowEdge(LinkedList<Vec3>& list, float x, float y, float z) {
  return &list.append(Vec3(x, y, z))->payload;
}

ShadowEdge* appendShadowFace(LinkedList<ShadowEdge>& list, const ShadowEdge& edge) {
  return &list.append(edge)->payload;
}

ShadowEdge* World::findEdgeNode(int32_t key) {
  for (LinkedListNode<ShadowEdge>* n = edgeList.head; n != nullptr; n = n->next) {
    if (n->payload.used == 0 && n->payload.keyA == key) return &n->payload;
  }
  return nullptr;
}

void World::buildSceneEdgeFaceLists(LinkedList<BspPolygon>& list) { buildEdgeFaceLists(list, nullptr); }

void World::buildLightEdgeFaceLists(LinkedList<BspPolygon>& list, float x, float y, float z) {
  const Vec3 light(x, y, z);
  buildEdgeFaceLists(list, &light);
}

void World::buildEdgeFaceLists(LinkedList<BspPolygon>& list, const Vec3* light) {
  LinkedList<Vec3> loop;
  for (;;) {
    ShadowEdge* first = nullptr;
    for (LinkedListNode<ShadowEdge>* n = edgeList.head; n != nullptr && first == nullptr; n = n->next) {
      if (n->payload.used == 0) first = &n->payload;
    }
    if (first == nullptr) return;
    loop.clear();
    appendShadowEdge(loop, first->a.x, first->a.y, first->a.z);
    // Every step marks one edge used, so the walk ends; it returns to first
    // (the earliest unused record) when the chain closes.
    bool closed = true;
    for (ShadowEdge* e = findEdgeNode(first->keyB); e != first; e = findEdgeNode(e->keyB)) {
      if (e == nullptr) {
        closed = false;
        break;
      }
      appendShadowEdge(loop, e->a.x, e->a.y, e->a.z);
      e->used = 1;
    }
    first->used = 1;
    if (!closed || loop.count <= 2) continue;

    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(loop.count));
    for (LinkedListNode<Vec3>* n = loop.head; n != nullptr; n = n->next) points.push_back(n->payload);
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
      const Vec3& p = points[i];
      const Vec3& q = points[(i + 1) % count];
      BspPolygon& polygon = appendPolygon(list);
      Vec3 p2;
      Vec3 q2;
      if (light != nullptr) {
        p2 = add(p, unit(shadowSub(p, *light)));
        q2 = add(q, unit(shadowSub(q, *light)));
        polygon.normal = unit(crossOf(shadowSub(q, *light), shadowSub(p, *light)));
      } else {
        p2 = add(p, sunDirection);
        q2 = add(q, sunDirection);
        polygon.normal = unit(crossOf(shadowSub(q2, p), shadowSub(p2, p)));
      }
      polygon.point = p;
      appendTriangle(polygon, p, p2, q2);
      appendTriangle(polygon, p, q2, q);
    }
  }
}

void World::buildShadowGroups(ShadowBsp& set, const Vec3* light) {
  MeshFace* const faces = accumulator.faces;
  const int32_t faceCount = accumulator.faceCount;

  // Regions: each seed (the first face still at mark 0) floods its coplanar
  // neighbours. Marks only ever leave 0, so the search for the next seed
  // never looks back.
  uint32_t region = kFirstRegion;
  for (int32_t seed = 0; seed < faceCount; ++seed) {
    if (faces[seed].mark != 0) continue;
    accumulator.floodFillCoplanar(seed, seed, region, tolerances);
    faces[seed].mark = region;
    ++region;
  }

  // The faces of each region in index order, regions in their number order.
  const uint32_t regionCount = region - kFirstRegion;
  std::vector<int32_t> start(regionCount + 1, 0);
  for (int32_t f = 0; f < faceCount; ++f) {
    faces[f].group = 0;
    if (faces[f].mark >= kFirstRegion) ++start[faces[f].mark - kFirstRegion + 1];
  }
  for (uint32_t r = 0; r < regionCount; ++r) start[r + 1] += start[r];
  std::vector<int32_t> byRegion(static_cast<size_t>(start[regionCount]));
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  for (int32_t f = 0; f < faceCount; ++f) {
    if (faces[f].mark >= kFirstRegion) byRegion[fill[faces[f].mark - kFirstRegion]++] = f;
  }

  // Groups are numbered on across the regions: a face of another region never
  // shares a number with the group at hand, as with a fresh count per region.
  uint32_t group = 0;
  const auto acrossEdge = [this](int32_t f, int k) {
    if (k == 0) return accumulator.faceAcrossEdge01(f);
    if (k == 1) return accumulator.faceAcrossEdge12(f);
    return accumulator.faceAcrossEdge20(f);
  };
  for (uint32_t r = 0; r < regionCount; ++r) {
    for (int32_t from = start[r]; from < start[r + 1]; from += kGroupFaces) {
      const int32_t to = std::min(from + kGroupFaces, start[r + 1]);
      ++group;
      for (int32_t k = from; k < to; ++k) faces[byRegion[k]].group = group;

      for (int32_t k = from; k < to; ++k) {
        const int32_t f = byRegion[k];
        const MeshFace& face = faces[f];
        for (int e = 0; e < 3; ++e) {
          const int32_t across = acrossEdge(f, e);
          if (across != -1 && faces[across].group == group) continue;
          const int next = (e + 1) % 3;
          const ShadowEdge edge{accumulator.vertices[face.v[e]].position,
                                accumulator.vertices[face.v[next]].position,
                                across,
                                static_cast<int32_t>(face.v[e]),
                                static_cast<int32_t>(face.v[next]),
                                0,
                                0};
          appendShadowFace(edgeList, edge);
        }
      }

      LinkedList<BspPolygon> polygons;
      if (light != nullptr) {
        buildLightEdgeFaceLists(polygons, light->x, light->y, light->z);
      } else {
        buildSceneEdgeFaceLists(polygons);
      }
      if (polygons.count > 2) {
        BspPolygon& cap = appendPolygon(polygons);
        bool hasNormal = false;
        for (int32_t k = from; k < to; ++k) {
          const MeshFace& face = faces[byRegion[k]];
          const Vec3* v[3];
          for (int c = 0; c < 3; ++c) v[c] = &accumulator.vertices[face.v[c]].position;
          appendTriangle(cap, *v[0], *v[1], *v[2]);
          if (face.normal.length() > kCapNormalLength) {
            cap.normal = face.normal;
            hasNormal = true;
          }
        }
        cap.point = accumulator.vertices[faces[byRegion[from]].v[0]].position;
        if (hasNormal) set.addTree(polygons, tolerances);
      }
      edgeList.clear();
    }
  }
}

}  // namespace kro
