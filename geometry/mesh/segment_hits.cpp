// Segment queries against a mesh in world space, and the vertex-proximity test
// of two meshes that the World's link build uses. Callers make the world fields
// current first (updateWorldTransform).
#include "geometry/mesh/mesh_object.h"
#include "geometry/mesh/point_grid.h"
#include "geometry/vector_ops.h"

namespace kro {
namespace {

// Two meshes touch when some pair of their vertices lies closer than this.
constexpr double kTouchDistance = 0.1;

// Boxes apart on any one axis by more than the distance (each widened by it)
// hold no touching pair: every vertex lies within its box.
bool boxesApart(const float* a, const float* b) {
  const float widen = static_cast<float>(kTouchDistance);
  for (int axis = 0; axis < 3; ++axis) {
    const float aMin = a[2 * axis] - widen;
    const float aMax = a[2 * axis + 1] + widen;
    const float bMin = b[2 * axis] - widen;
    const float bMax = b[2 * axis + 1] + widen;
    if (aMax < bMin || bMax < aMin) return true;
  }
  return false;
}

}  // namespace

bool MeshObject::segmentHitsFace(const Vec3& start, const Vec3& end, const MeshFace& face) {
  const Vec3& n = face.worldNormal;
  const float d = -dot3(n, face.vp[0]->worldPosition);
  const float s = dot3(n, start) + d;
  const float e = dot3(n, end) + d;
  // An end on the plane (or a zero normal) is no crossing.
  if (!(s * e < 0.0f)) return false;
  const float t = -s / (e - s);
  const Vec3 along = sub3(end, start);
  const Vec3 hit(start.x + t * along.x, start.y + t * along.y, start.z + t * along.z);
  for (int k = 0; k < 3; ++k) {
    const Vec3& p = face.vp[k]->worldPosition;
    const Vec3& q = face.vp[(k + 1) % 3]->worldPosition;
    // Points on an edge count as inside.
    if (!(dot3(n, cross3(sub3(hit, p), sub3(q, p))) >= 0.0f)) return false;
  }
  hitPoint = hit;
  return true;
}

bool MeshObject::findSegmentHit(const Vec3& start, const Vec3& end, const Vec3& reference) {
  const double reach = sub3(reference, start).length();
  for (int32_t f = 0; f < faceCount; ++f) {
    if (!segmentHitsFace(start, end, faces[f])) continue;
    hitFace = f;
    // The first face in index order beyond the reference wins, not the nearest:
    // the script probes return that face's texture.
    if (sub3(hitPoint, start).length() > reach) return true;
  }
  return false;
}

bool MeshObject::boundsOverlap(const MeshObject& other) const {
  if (boxesApart(worldBounds, other.worldBounds)) return false;
  // The other mesh's vertices in a grid of cells larger than the distance:
  // each vertex of this mesh meets only the vertices of the cells around it.
  const PointGrid grid(other.vertices, other.vertexCount, kTouchDistance, &MeshVertex::worldPosition);
  for (int32_t i = 0; i < vertexCount; ++i) {
    PointGrid::Entry at{};
    if (!grid.entryAt(vertices[i].worldPosition, at)) continue;
    bool touching = false;
    grid.forEachNeighbourBucket(at, [&](const PointGrid::Entry* j, const PointGrid::Entry* end) {
      for (; j != end && !touching; ++j) touching = sub3(at.position, j->position).length() < kTouchDistance;
    });
    if (touching) return true;
  }
  return false;
}

}  // namespace kro
