// Whether the sun reaches a point: the voxel grid when there is one, else the
// scene-wide shadow trees and then the plants near the point.
#include "geometry/plants/branch_object.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

// Decides whether sunlight reaches a point. With a voxel grid, isPointFree asks that alone;
// otherwise the scene shadow trees answer first, and plants are consulted only for a point the
// trees leave lit. Each plant near enough is tested by its box, or by box and then shadow map,
// against light arriving from ten sun vectors back.
constexpr float kPlantReach = 20.0f;
constexpr float kPlantHalfSize = 3.0f;
constexpr float kSunBack = 10.0f;
constexpr uint8_t kFoliageCover = 128;

Vec3 scaled(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The segment from s to p crosses a face of the box lo..hi; the faces are
// tried in a fixed order, each with its corners around it and its outward
// normal.
bool segmentCrossesBox(const Vec3& s, const Vec3& p, const Vec3& lo, const Vec3& hi, float pointTolerance) {
  const Vec3 c[8] = {Vec3(lo.x, lo.y, lo.z), Vec3(hi.x, lo.y, lo.z), Vec3(hi.x, hi.y, lo.z), Vec3(lo.x, hi.y, lo.z),
                     Vec3(lo.x, lo.y, hi.z), Vec3(hi.x, lo.y, hi.z), Vec3(hi.x, hi.y, hi.z), Vec3(lo.x, hi.y, hi.z)};
  struct Face {
    int k[4];
    Vec3 normal;
  };
  // The four corners of a face share the coordinate its normal points along: 1, 5, 6 and 2 all lie
  // at hi.x, hence +x. Renumbering c means rewriting this table.
  static const Face kFaces[6] = {{{0, 3, 7, 4}, Vec3(-1, 0, 0)}, {{1, 5, 6, 2}, Vec3(1, 0, 0)},
                                 {{0, 4, 5, 1}, Vec3(0, -1, 0)}, {{3, 2, 6, 7}, Vec3(0, 1, 0)},
                                 {{0, 1, 2, 3}, Vec3(0, 0, -1)}, {{4, 7, 6, 5}, Vec3(0, 0, 1)}};
  for (const Face& f : kFaces) {
    if (segmentCrossesQuad(s, p, c[f.k[0]], c[f.k[1]], c[f.k[2]], c[f.k[3]], f.normal, pointTolerance)) return true;
  }
  return false;
}

}  // namespace

bool World::plantBoxShadesPoint(int32_t n, float x, float y, float z, float) const {
  const BranchObject& r = *branches[n].first;
  if (!(r.parameters->cardSize > 0.0f)) return false;
  const Vec3 p(x, y, z);
  const Vec3 back = scaled(sunDirection, kSunBack);
  // sunDirection points away from the sun, so subtracting it moves towards the sun; a box wholly
  // beyond s does not shade p.
  const Vec3 s = p.minus(back.x, back.y, back.z);
  const Vec3 lo = r.position.plus(r.boundsMin.x, r.boundsMin.y, r.boundsMin.z);
  const Vec3 hi = r.position.plus(r.boundsMax.x, r.boundsMax.y, r.boundsMax.z);
  return segmentCrossesBox(s, p, lo, hi, tolerances.point);
}

bool World::plantShadesPoint(int32_t n, float x, float y, float z, float halfSize) const {
  if (!plantBoxShadesPoint(n, x, y, z, halfSize)) return false;
  const BranchObject& r = *branches[n].first;
  const Vec3 p(x, y, z);
  const Vec3 c(r.position.x, r.position.y + (r.boundsMin.y + r.boundsMax.y) / 2.0f, r.position.z);
  const Vec3 back = scaled(sunDirection, kSunBack);
  const Vec3 q = c.minus(back.x, back.y, back.z);
  Vec3 d = c.minus(q.x, q.y, q.z);
  d.normalize();
  Vec3 u{};
  Vec3 v{};
  u.setPerpendicularAxis(d.x, d.y, d.z, 0, tolerances.point);
  v.setPerpendicularAxis(d.x, d.y, d.z, 1, tolerances.point);
  const float dQ = dot(d, q) - dot(d, c);
  const float dP = dot(d, p) - dot(d, c);
  // dQ and dP are signed distances from the plane through c across the sun direction. With dQ =
  // -10 and dP = 10, t is 0.5; a point level with the plane or on its sun side gives t of 1 or
  // more, or negative, and is not shaded.
  const float t = -dQ / (dP - dQ);
  if (!(t > 0.0f && t < 1.0f)) return false;
  const Vec3 line = p.minus(q.x, q.y, q.z);
  const Vec3 h = q.plus(line.x * t, line.y * t, line.z * t).minus(c.x, c.y, c.z);
  const int32_t size = branches[n].shadowMapSize;
  const uint8_t* const map = branches[n].shadowMap;
  if (map == nullptr) return false;
  // Offsets from -halfSize to halfSize map onto 0 to size. With halfSize 3 and size 64, offset 0
  // gives column 32 and 1.5 gives 48; offset 3 gives 64, which the range check below rejects
  // before the map is read.
  const int32_t column = static_cast<int32_t>((dot(u, h) / (2.0f * halfSize) + 0.5f) * static_cast<float>(size));
  const int32_t row = static_cast<int32_t>((dot(v, h) / (2.0f * halfSize) + 0.5f) * static_cast<float>(size));
  if (column < 0 || column >= size || row < 0 || row >= size) return false;
  return map[row * size + column] > kFoliageCover;
}

bool World::isPointFree(float x, float y, float z) const {
  if (objectCount < 1) return true;
  if (voxelGrid != nullptr) return voxelFree(x, y, z);
  if (branchCount < 1) return sceneShadowBsp.isPointLit(x, y, z, tolerances);
  if (sceneShadowBsp.trees.count == 0) return true;
  if (!sceneShadowBsp.isPointLit(x, y, z, tolerances)) return false;
  const Vec3 p(x, y, z);
  for (int32_t n = 0; n < branchCount; ++n) {
    if (!(pointDistance(p, branches[n].first->position) < kPlantReach)) continue;
    // A nonzero plantBoxTest lets the box alone decide; otherwise a box hit only leads on to the
    // map lookup.
    const bool shaded = plantBoxTest != 0 ? plantBoxShadesPoint(n, x, y, z, kPlantHalfSize)
                                         : plantShadesPoint(n, x, y, z, kPlantHalfSize);
    if (shaded) return false;
  }
  return true;
}

}  // namespace kro
