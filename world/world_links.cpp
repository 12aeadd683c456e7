// Walking the link records: link distance, the visibility flood, marking
// through links, and the assignment of lights to world objects.
#include <cmath>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

// Turns positions, bounds and link records into marks on the meshes and finally into their light
// slots. Each light gets a room, marks spread from it through the links, and marked objects whose
// box comes near the light become candidates, sorted by link distance afterwards. The marks in
// visible and worldIndex are shared scratch that the next light overwrites, so they are read
// before it is marked. worldBounds must be computed first, as the room searches, the marking and
// the flood read it.
constexpr int32_t kMaxLinkDepth = 6;
constexpr float kSmallFootprint = 18.0f;
constexpr float kWorldLinksStandingMargin = 0.3f;
constexpr float kOpenAirMargin = 1.0f;
constexpr float kAssignBoundsStart = 10000.0f;
constexpr uint32_t kWorldLinksRoom = 0;
constexpr uint32_t kWorldLinksOpenAir = 2;
constexpr int32_t kMaxLightCandidates = 15;
constexpr int32_t kLightSlotsAssigned = 6;
constexpr int32_t kLightMarkDepth = 4;
// An unreachable candidate sorts as this distance.
constexpr int32_t kUnreachableDistance = 100;
constexpr int kEdgeSamples = 16;

// Box corners and edges in the order the near-light test walks them.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {5, 6}, {6, 7},
                                  {7, 4}, {4, 5}, {6, 2}, {5, 1}, {4, 0}, {7, 3}};

// kBoxEdges indexes these corners, so their order is fixed: 0 to 3 lie on the max z face, and
// corner k + 4 is corner k at min z.
void boxCorners(const float* b, Vec3* c) {
  c[0] = Vec3(b[kMinX], b[kMaxY], b[kMaxZ]);
  c[1] = Vec3(b[kMaxX], b[kMaxY], b[kMaxZ]);
  c[2] = Vec3(b[kMaxX], b[kMinY], b[kMaxZ]);
  c[3] = Vec3(b[kMinX], b[kMinY], b[kMaxZ]);
  c[4] = Vec3(b[kMinX], b[kMaxY], b[kMinZ]);
  c[5] = Vec3(b[kMaxX], b[kMaxY], b[kMinZ]);
  c[6] = Vec3(b[kMaxX], b[kMinY], b[kMinZ]);
  c[7] = Vec3(b[kMinX], b[kMinY], b[kMinZ]);
}

}  // namespace

bool boxNearPoint(const float* b, const Vec3& p, float radius, float level) {
  Vec3 c[8];
  boxCorners(b, c);
  for (const auto& edge : kBoxEdges) {
    const Vec3& a = c[edge[0]];
    const Vec3& e = c[edge[1]];
    const bool endNear = pointDistance(a, p) <= radius || pointDistance(e, p) <= radius;
    // Both ends must be level with p here, so a tall edge passes only through its samples. For an
    // upright edge from y 0 to 10 through p at y 0.5, with radius 1 and level 0.65, one end is 9.5
    // off, but the sample at y 0.625 answers true.
    if (endNear && std::fabs(a.y - p.y) < level && std::fabs(e.y - p.y) < level) return true;
    const Vec3 d = e.minus(a.x, a.y, a.z);
    for (int k = 1; k < kEdgeSamples; ++k) {
      const float t = static_cast<float>(k) / kEdgeSamples;
      const Vec3 q = a.plus(d.x * t, d.y * t, d.z * t);
      if (pointDistance(q, p) < radius && std::fabs(q.y - p.y) < level) return true;
    }
  }
  return false;
}

namespace {

struct LightCandidate {
  int32_t light;
  int32_t distance;
};

// -1 means not reached; it sorts behind every real distance, since linkDistanceMemo returns 5 at
// most.
int32_t sortDistance(int32_t d) { return d == -1 ? kUnreachableDistance : d; }

}  // namespace

// Measures to each mesh's POS, not to its box. Ties keep the lower index; -1 means no object lies
// within 1e7.
int32_t World::nearestObjectByPosition(const Vec3& p) const {
  int32_t best = -1;
  double bestDistance = 1e7;
  for (int32_t i = 0; i < objectCount; ++i) {
    const double d = pointDistance(objects[i].mesh->POS, p);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int32_t World::linkDistance(int32_t from, int32_t current, int32_t target, int32_t depth) const {
  std::unordered_map<uint32_t, int32_t> memo;
  return linkDistanceMemo(from, current, target, depth, memo);
}

// Depth-first walk that returns a hop count or -1. Only the step straight back to from is barred;
// longer loops end at the depth limit, which is tested before the target, so 5 is the largest
// distance. The memo key leaves out the target: one memo may serve many starts but only one
// target.
int32_t World::linkDistanceMemo(int32_t from, int32_t current, int32_t target, int32_t depth,
                                std::unordered_map<uint32_t, int32_t>& memo) const {
  if (depth >= kMaxLinkDepth) return -1;
  if (current == target) return depth;
  // from is -1 or an object index (12 bits with the shift), current 11 bits,
  // depth 0..5 three bits.
  const uint32_t key = (static_cast<uint32_t>(from + 1) << 14) | (static_cast<uint32_t>(current) << 3) |
                       static_cast<uint32_t>(depth);
  // from 2, current 5 and depth 1 pack to 49152 + 40 + 1 = 49193.
  const auto known = memo.find(key);
  if (known != memo.end()) return known->second;
  // Not the shortest path: the last neighbour that reaches the target decides.
  int32_t result = -1;
  const LinkRecord& record = objects[current].links;
  for (int32_t k = 0; k < record.count; ++k) {
    const int32_t n = record.neighbours[k];
    if (n == from) continue;
    const int32_t d = linkDistanceMemo(current, n, target, depth + 1, memo);
    if (d != -1) result = d;
  }
  memo.emplace(key, result);
  return result;
}

// Among the rooms holding the light the smallest footprint wins, so a room nested in a larger one
// is preferred; without any, the nearest object is taken. The renderer must exist.
void World::findLightRoom(int32_t light) {
  const Vec3 p = renderer->lights[light].position;
  int32_t room = -1;
  float smallest = 1e8f;
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    if (o.objectType != kWorldLinksRoom || !boxHolds(o.worldBounds, p.x, p.y, p.z)) continue;
    const float footprint = boxFootprint(o.worldBounds);
    if (footprint < smallest) {
      smallest = footprint;
      room = i;
    }
  }
  if (room == -1) room = nearestObjectByPosition(p);
  lightShadows[light].shadowBsp.homeObject = room;
}

void World::floodVisibility(int32_t from, int32_t current, int32_t depth, int32_t maxDepth) {
  if (depth > maxDepth || objectCount < 1) return;
  // The callers' start object may be none (-1) when no object is near the eye.
  if (current < 0 || current >= objectCount) return;
  MeshObject& here = *objects[current].mesh;
  // A nonzero depth means visited, which ends loops, so the values must be 0 before a new flood.
  // The walk is depth-first and the first visit stands, even where a later path would be shorter.
  if (here.visibilityDepth != 0) return;
  here.visibilityDepth = static_cast<uint32_t>(depth + 1);
  const float hereArea = boxFootprint(here.worldBounds);
  const LinkRecord& record = objects[current].links;
  for (int32_t k = 0; k < record.count; ++k) {
    const int32_t n = record.neighbours[k];
    if (n == from) continue;
    // A hop between two small footprints is free: 4 by 4 and 3 by 5 are both under 18, so the
    // neighbour keeps this depth.
    const bool small = hereArea < kSmallFootprint && boxFootprint(objects[n].mesh->worldBounds) < kSmallFootprint;
    floodVisibility(current, n, small ? depth : depth + 1, maxDepth);
  }
  const float* const b = here.worldBounds;
  for (int32_t k = 0; k < objectCount; ++k) {
    if (k == current) continue;
    const Vec3& pos = objects[k].mesh->POS;
    if (b[kMinX] - kWorldLinksStandingMargin < pos.x && pos.x < b[kMaxX] + kWorldLinksStandingMargin &&
        b[kMinZ] - kWorldLinksStandingMargin < pos.z && pos.z < b[kMaxZ] + kWorldLinksStandingMargin) {
      floodVisibility(current, k, depth, maxDepth);
    }
  }
}

void World::markOpenAirAround(int32_t c) {
  if (objects[c].mesh->objectType != kWorldLinksOpenAir) return;
  for (int32_t k = 0; k < objectCount; ++k) {
    MeshObject& o = *objects[k].mesh;
    if (k == c || o.visible != 0 || o.objectType != kWorldLinksOpenAir) continue;
    if (positionInBounds(o, *objects[c].mesh, kOpenAirMargin) || positionInBounds(*objects[c].mesh, o, kOpenAirMargin)) {
      o.visible = 1;
    }
  }
}

void World::markLinkedObjects(int32_t from, int32_t current, int32_t depth, int32_t maxDepth) {
  if (objectCount < 1) return;
  if (depth == 0) {
    for (int32_t i = 0; i < objectCount; ++i) objects[i].mesh->visible = 0;
  }
  // A light far from every object has no room: nothing is marked.
  if (current < 0 || current >= objectCount) return;
  if (depth == 0) {
    objects[current].mesh->visible = 1;
    markOpenAirAround(current);
  }
  // With maxDepth 4 the calls at depths 0 to 3 mark their neighbours, so marks reach four links
  // out.
  if (depth >= maxDepth) return;
  int32_t collected[kMaxLinks];
  int32_t collectedCount = 0;
  const LinkRecord& record = objects[current].links;
  for (int32_t k = 0; k < record.count; ++k) {
    const int32_t n = record.neighbours[k];
    if (n == from || objects[n].mesh->visible != 0) continue;
    objects[n].mesh->visible = 1;
    collected[collectedCount++] = n;
  }
  // Waits until all neighbours are collected: marked any earlier, an open-air neighbour would
  // count as visited and the walk would not go on from it.
  for (int32_t k = 0; k < collectedCount; ++k) markOpenAirAround(collected[k]);
  for (int32_t k = 0; k < collectedCount; ++k) markLinkedObjects(current, collected[k], depth + 1, maxDepth);
}

// The answer is worldIndex, 1 for objects that are both marked from the room and near the point.
// visible is overwritten on the way, and room -1 marks nothing.
void World::markObjectsNearLight(int32_t room, float x, float y, float z, float radius, int32_t maxDepth) {
  for (int32_t i = 0; i < objectCount; ++i) objects[i].mesh->worldIndex = 0;
  markLinkedObjects(-1, room, 0, maxDepth);
  const Vec3 p(x, y, z);
  const float level = 0.65f * distanceScale;
  for (int32_t i = 0; i < objectCount; ++i) {
    MeshObject& o = *objects[i].mesh;
    if (o.visible != 0 && boxNearPoint(o.worldBounds, p, radius, level)) o.worldIndex = 1;
  }
}

// Takes the first match in index order, not the smallest room as findLightRoom does, so
// overlapping rooms can give different answers. An open-air object counts only if it links to a
// room.
int32_t World::lightRoom(const Vec3& p) const {
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    if (o.objectType == kWorldLinksRoom && boxHolds(o.worldBounds, p.x, p.y, p.z)) return i;
  }
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    if (o.objectType != kWorldLinksOpenAir || !boxHolds(o.worldBounds, p.x, p.y, p.z)) continue;
    const LinkRecord& record = objects[i].links;
    for (int32_t k = 0; k < record.count; ++k) {
      if (objects[record.neighbours[k]].mesh->objectType == kWorldLinksRoom) return i;
    }
  }
  return nearestObjectByPosition(p);
}

bool World::hasOpenAirNeighbour(int32_t i) const {
  const LinkRecord& record = objects[i].links;
  for (int32_t k = 0; k < record.count; ++k) {
    const int32_t n = record.neighbours[k];
    if (n >= 0 && n < objectCount && objects[n].mesh->objectType == kWorldLinksOpenAir) return true;
  }
  return false;
}

void World::computeBoundsAndLinks() {
  for (int32_t i = 0; i < objectCount; ++i) {
    MeshObject& o = *objects[i].mesh;
    computeWorldBounds(o, kAssignBoundsStart);
    o.dynamic = findFaceMaterialOfKind(o) != -1 ? 1 : 0;
  }
  // One flat table with fifteen entries per object: entry 3 of object 2 is at 33.
  std::vector<LightCandidate> candidates(static_cast<size_t>(objectCount) * kMaxLightCandidates);
  std::vector<int32_t> candidateCounts(static_cast<size_t>(objectCount), 0);
  const int32_t lights = renderer != nullptr ? renderer->lightCount : 0;
  for (int32_t l = 0; l < lights; ++l) {
    const Vec3 p = renderer->lights[l].position;
    const int32_t room = lightRoom(p);
    markObjectsNearLight(room, p.x, p.y, p.z, distanceScale, kLightMarkDepth);
    // Shared by all objects for this light because the room is their common target; another light
    // needs a fresh memo.
    std::unordered_map<uint32_t, int32_t> memo;
    for (int32_t i = 0; i < objectCount; ++i) {
      int32_t& count = candidateCounts[i];
      if (objects[i].mesh->worldIndex == 0 || count >= kMaxLightCandidates) continue;
      const int32_t distance = linkDistanceMemo(-1, i, room, 0, memo);
      candidates[static_cast<size_t>(i) * kMaxLightCandidates + count++] = {l, distance};
    }
  }
  for (int32_t i = 0; i < objectCount; ++i) {
    LightCandidate* const c = &candidates[static_cast<size_t>(i) * kMaxLightCandidates];
    const int32_t count = candidateCounts[i];
    // Insertion by strictly smaller distance: equal distances keep the light order.
    for (int32_t a = 1; a < count; ++a) {
      const LightCandidate moving = c[a];
      int32_t b = a;
      // Distances 3, -1, 1 for lights 0, 1, 2 end in the order 2, 0, 1.
      for (; b > 0 && sortDistance(moving.distance) < sortDistance(c[b - 1].distance); --b) c[b] = c[b - 1];
      c[b] = moving;
    }
    MeshObject& o = *objects[i].mesh;
    int32_t slot = 0;
    // The sun takes the first of the six slots and leaves five for candidates. An open-air object
    // with candidates 4 and 7 gets the sun, 4, 7 and then -1 three times.
    if (o.objectType == kWorldLinksOpenAir || hasOpenAirNeighbour(i)) o.lightSlots[slot++] = kSunLight;
    for (int32_t k = 0; slot < kLightSlotsAssigned; ++k) o.lightSlots[slot++] = k < count ? c[k].light : -1;
    o.worldIndex = 0;
  }
}

}  // namespace kro
