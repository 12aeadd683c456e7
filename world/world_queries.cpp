// Point and box queries against the world objects: which object holds a
// point, whether the sun reaches it, whether a box can be seen.
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "render/renderer.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

// Answers point and box queries by testing the world objects in index order against their world
// bounds, which must be up to date. objectContainingPoint loosens its test pass by pass, while
// findObjectAtPoint keeps at most one room and one open-air candidate and lets segment probes
// against both meshes decide between them. The box test works on the renderer's matrices instead,
// and the voxel and quad tests stand alone. y grows downward: a box's min y is its top and its max
// y its floor.
constexpr uint32_t kWorldQueriesOpenAir = 2;
constexpr float kAboveOpenAir = 4.0f;
constexpr float kTopFraction = 0.05f;
constexpr float kOpenAirReach = 2.5f;
constexpr float kOpenAirFootprintReach = 6.0f;
constexpr float kNoHit = 10000.0f;
constexpr float kProbeRange = 1000.0f;
constexpr float kFarView = 100.0f;

struct ProbeResult {
  float dA;
  float dB;
  // A miss is recorded as 10000, beyond the probe range of 1000, so a probe settles only when both
  // meshes were hit.
  bool settles() const { return dA <= kProbeRange && dB <= kProbeRange; }
};

// The hit is handed over in the mesh's own hitPoint, so the mesh cannot be const and the point
// must be read before the next search on it.
float hitDistance(MeshObject& mesh, const Vec3& p, const Vec3& e) {
  if (!mesh.findSegmentHit(p, e, p)) return kNoHit;
  return static_cast<float>(pointDistance(mesh.hitPoint, p));
}

// Row vector times matrix, w included.
Vec4 queryTransformHomogeneous(const Vec4& p, const Matrix4& m) {
  Vec4 r{};
  r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0];
  r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1];
  r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2];
  r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3];
  return r;
}

ProbeResult probe(MeshObject& a, MeshObject& b, const Vec3& p, const Vec3& e) {
  return {hitDistance(a, p, e), hitDistance(b, p, e)};
}

}  // namespace

// Rooms are tried first, then open-air boxes raised by 4, then rooms without a floor limit, and
// last the nearest object. An open-air box with y from 0 to 2 thus takes points between y -4 and
// 2. The result is -1 only if the nearest search finds nothing.
int32_t World::objectContainingPoint(float x, float y, float z) const {
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    if (o.objectType != kWorldQueriesOpenAir && boxHolds(o.worldBounds, x, y, z)) return i;
  }
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    const float* const b = o.worldBounds;
    if (o.objectType == kWorldQueriesOpenAir && b[kMinX] < x && x < b[kMaxX] && b[kMinY] - kAboveOpenAir < y &&
        y < b[kMaxY] && b[kMinZ] < z && z < b[kMaxZ]) {
      return i;
    }
  }
  // No bound at the floor: a point under a room belongs to it.
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    const float* const b = o.worldBounds;
    if (o.objectType != kWorldQueriesOpenAir && b[kMinX] < x && x < b[kMaxX] && y > b[kMinY] && b[kMinZ] < z &&
        z < b[kMaxZ]) {
      return i;
    }
  }
  return nearestObjectByPosition(Vec3(x, y, z));
}

int32_t World::findObjectAtPoint(float x, float y, float z) {
  const Vec3 p(x, y, z);
  int32_t roomA = -1;
  float lowestFloor = -100000.0f;
  int32_t openB = -1;
  double nearestB = 0.0;
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    if (objects[i].skeleton != nullptr) continue;
    const float* const b = o.worldBounds;
    if (o.objectType != kWorldQueriesOpenAir) {
      // The top five per cent of a room is not in it.
      const float top = b[kMinY] + kTopFraction * (b[kMaxY] - b[kMinY]);
      // A room with y from 0 to 10 takes points between 0.5 and 10. Of several overlapping rooms
      // the one with the lowest floor, the largest max y, wins; equal floors keep the earlier
      // object.
      if (b[kMinX] < x && x < b[kMaxX] && b[kMinZ] < z && z < b[kMaxZ] && top < y && y < b[kMaxY] &&
          b[kMaxY] > lowestFloor) {
        lowestFloor = b[kMaxY];
        roomA = i;
      }
      continue;
    }
    const float r = kOpenAirReach;
    const float grown[6] = {b[kMinX] - r, b[kMaxX] + r, b[kMinY] - r, b[kMaxY] + r, b[kMinZ] - r, b[kMaxZ] + r};
    if (!boxHolds(grown, x, y, z)) continue;
    const double d = pointDistance(o.POS, p);
    if (openB == -1 || d < nearestB) {
      nearestB = d;
      openB = i;
    }
  }
  // With no candidate, the first open-air object whose footprint, widened by 6, covers the point
  // is taken at any height. Unlike objectContainingPoint this query can answer -1 while objects
  // exist.
  if (roomA == -1 && openB == -1) {
    const float r = kOpenAirFootprintReach;
    for (int32_t i = 0; i < objectCount; ++i) {
      const float* const b = objects[i].mesh->worldBounds;
      if (objects[i].mesh->objectType == kWorldQueriesOpenAir && objects[i].skeleton == nullptr && b[kMinX] - r < x && x < b[kMaxX] + r &&
          b[kMinZ] - r < z && z < b[kMaxZ] + r) {
        return i;
      }
    }
    return -1;
  }
  if (openB == -1) return roomA;
  if (roomA == -1) return openB;

  MeshObject& a = *objects[roomA].mesh;
  MeshObject& b = *objects[openB].mesh;
  const MeshObject& nearer = pointDistance(a.POS, p) < pointDistance(b.POS, p) ? a : b;
  const Vec3 t = nearer.POS;
  const ProbeResult first = probe(a, b, p, t);
  // The mesh hit first owns the point: hits at 3 in the room and 2 in the open-air object give the
  // open-air one. A tie goes to the room.
  if (first.settles()) return first.dA > first.dB ? openB : roomA;
  // Probes toward the sides and corners of the nearer object's box, 85 per
  // cent of the way from its POS.
  const float* const box = nearer.worldBounds;
  // With t.x 10 and min x 0 this gives 1.5, which keeps the end of the probe inside the box rather
  // than on its side.
  const float nx = 0.85f * box[kMinX] + 0.15f * t.x;
  const float xx = 0.85f * box[kMaxX] + 0.15f * t.x;
  const float nz = 0.85f * box[kMinZ] + 0.15f * t.z;
  const float xz = 0.85f * box[kMaxZ] + 0.15f * t.z;
  const Vec3 ends[8] = {Vec3(nx, t.y, nz), Vec3(xx, t.y, nz), Vec3(nx, t.y, xz), Vec3(xx, t.y, xz),
                        Vec3(nx, t.y, t.z), Vec3(xx, t.y, t.z), Vec3(t.x, t.y, nz), Vec3(t.x, t.y, xz)};
  for (const Vec3& e : ends) {
    const ProbeResult r = probe(a, b, p, e);
    // Only a probe in favour of the open-air object ends the loop; the room is the answer when
    // none of the eight does.
    if (r.settles() && r.dA > r.dB) return openB;
  }
  return roomA;
}

bool World::voxelFree(float x, float y, float z) const {
  const float c[3] = {x, y, z};
  int32_t index[3];
  for (int axis = 0; axis < 3; ++axis) {
    int32_t i = static_cast<int32_t>((c[axis] - voxelOrigin[axis]) * voxelScale[axis]);
    if (i < 0) i = 0;
    if (i >= voxelDims[axis]) i = voxelDims[axis] - 1;
    index[axis] = i;
  }
  // x runs fastest, then y, then z: in a grid of 10 by 10 by 10, index 3, 2, 1 is cell 123. Points
  // outside the grid were clamped above and read a border cell.
  const int64_t cell = (static_cast<int64_t>(index[2]) * voxelDims[1] + index[1]) * voxelDims[0] + index[0];
  return (voxelGrid[cell] & 1) != 0;
}

bool segmentCrossesQuad(const Vec3& s, const Vec3& e, const Vec3& q0, const Vec3& q1, const Vec3& q2,
                        const Vec3& q3, const Vec3& n, float pointTolerance) {
  const float d = -(n.x * q0.x + n.y * q0.y + n.z * q0.z);
  const float sd = n.x * s.x + n.y * s.y + n.z * s.z + d;
  const float ed = n.x * e.x + n.y * e.y + n.z * e.z + d;
  // The ends must lie strictly on opposite sides, so a segment that only touches the plane does
  // not cross. Distances 2 and -2 give t 0.5 below.
  if (!(sd * ed < 0.0f)) return false;
  const float t = -sd / (ed - sd);
  const Vec3 h = s.plus((e.x - s.x) * t, (e.y - s.y) * t, (e.z - s.z) * t);
  const Vec3* const q[4] = {&q0, &q1, &q2, &q3};
  for (int k = 0; k < 4; ++k) {
    const Vec3& qa = *q[k];
    const Vec3& qb = *q[(k + 1) % 4];
    const Vec3 c = h.minus(qa.x, qa.y, qa.z).cross(qb.x - qa.x, qb.y - qa.y, qb.z - qa.z);
    // The corners' winding has to agree with n: with n reversed every sign flips and inner points
    // fail. The tolerance is no plain distance, as the product grows with the edge's length.
    if (!(n.x * c.x + n.y * c.y + n.z * c.z >= -pointTolerance)) return false;
  }
  return true;
}

bool World::objectBoxVisible(int32_t j, int32_t useFar) const {
  const float* const b = objects[j].mesh->worldBounds;
  const Vec3 corners[8] = {Vec3(b[kMinX], b[kMinY], b[kMinZ]), Vec3(b[kMaxX], b[kMinY], b[kMinZ]),
                           Vec3(b[kMaxX], b[kMaxY], b[kMinZ]), Vec3(b[kMinX], b[kMaxY], b[kMinZ]),
                           Vec3(b[kMinX], b[kMinY], b[kMaxZ]), Vec3(b[kMaxX], b[kMinY], b[kMaxZ]),
                           Vec3(b[kMaxX], b[kMaxY], b[kMaxZ]), Vec3(b[kMinX], b[kMaxY], b[kMaxZ])};
  float sx[8];
  float sy[8];
  int behind = 0;
  int far = 0;
  for (int k = 0; k < 8; ++k) {
    const Vec4 v = queryTransformHomogeneous(Vec4(corners[k].x, corners[k].y, corners[k].z, 1.0f), renderer->viewMatrix);
    const float vx = v.x / v.w;
    const float vy = v.y / v.w;
    const float vz = v.z / v.w;
    if (vz > kFarView) ++far;
    // A corner before the near plane has no usable projection. Placing it at the screen centre
    // keeps its faces from counting as wholly off one side, so the test leans toward visible.
    if (vz < renderer->nearPlane) {
      ++behind;
      sx[k] = 0.0f;
      sy[k] = 0.0f;
      continue;
    }
    const Vec4 s = queryTransformHomogeneous(Vec4(vx, vy, vz, 1.0f), renderer->projectionMatrix);
    sx[k] = s.x / s.w;
    sy[k] = s.y / s.w;
  }
  if (behind == 8) return false;
  if (useFar > 0 && far == 8) return false;
  static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                       {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  for (const auto& face : kFaces) {
    int left = 0;
    int right = 0;
    int low = 0;
    int high = 0;
    for (const int k : face) {
      left += sx[k] < -1.0f;
      right += sx[k] > 1.0f;
      low += sy[k] < -1.0f;
      high += sy[k] > 1.0f;
    }
    // A face is ruled out only if all four corners are beyond the same side. With x at -2, -2, 2,
    // 2 it spans the screen, and neither left nor right reaches 4.
    if (left != 4 && right != 4 && low != 4 && high != 4) return true;
  }
  return false;
}

}  // namespace kro
