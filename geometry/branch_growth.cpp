// BranchObject growth: one segment of a plant (tube, crossed cards or a leaf)
// laid into its level's accumulator, then its children and its tip, all
// steered by the RandomPool.
#include <algorithm>
#include <cstdint>

#include "foundation/matrix4.h"
#include "geometry/branch_object.h"
#include "geometry/branch_limits.h"
#include "geometry/mesh_accumulator.h"
#include "geometry/mesh_object.h"

namespace kro {

namespace {

// Tubes never have fewer segments than this.
constexpr int64_t kMinTubeSegments = 3;
// The level-0 tube's foot widens its bottom radius by this much.
constexpr float kFootWidening = 2.0f;
constexpr float kFootWideningLighter = 2.4f;
// Leaf and card planes carry a tenth of the plane's texture repeat.
constexpr float kCardUvScale = 0.1f;
// Draw steps: the child's place along the segment, then each angle.
constexpr int32_t kPlaceStep = 1;
constexpr int32_t kAngleStep = 10;
constexpr int32_t kDrawsPerChild = kPlaceStep + 3 * kAngleStep;
constexpr int32_t kDrawsPerTip = 3 * kAngleStep;
// A level's first arrays; they double as the growth needs more.
constexpr int64_t kFirstLevelRoom = 1024;

Vec3 scaled(const Vec3& v, float k) { return Vec3(v.x * k, v.y * k, v.z * k); }
Vec3 added(const Vec3& a, const Vec3& b) { return a.plus(b.x, b.y, b.z); }
Vec3 negated(Vec3 v) {
  v.negate();
  return v;
}

// Puts the mesh's world coordinates at centre with its Y (cards) or Z (tubes)
// axis along the direction, and appends it; the room was reserved.
void appendAligned(MeshAccumulator& level, MeshObject& mesh, const Vec3& centre, const Vec3& direction,
                   bool alongZ) {
  Matrix4 positions;
  Matrix4 normals;
  positions.setIdentity();
  normals.setIdentity();
  if (alongZ) {
    positions.alignZToDirection(centre.x, centre.y, centre.z, direction.x, direction.y, direction.z);
    normals.alignZToDirection(0.0f, 0.0f, 0.0f, direction.x, direction.y, direction.z);
  } else {
    positions.alignYToDirection(centre.x, centre.y, centre.z, direction.x, direction.y, direction.z);
    normals.alignYToDirection(0.0f, 0.0f, 0.0f, direction.x, direction.y, direction.z);
  }
  mesh.transformVertices(positions, normals);
  level.appendWorldMesh(mesh);
}

// Room for needed records: double what there is, at least the first room,
// at most the level's capacity.
int32_t grownRoom(int32_t room, int64_t needed, int64_t capacity) {
  const int64_t grown = std::max<int64_t>({needed, 2 * static_cast<int64_t>(room), kFirstLevelRoom});
  return static_cast<int32_t>(std::min(grown, capacity));
}

}  // namespace

void BranchObject::growBranch(int32_t level, Vec3 p, Vec3 d, float s) { growSegment(level, p, d, s, false); }

void BranchObject::growBranchAlt(int32_t level, Vec3 p, Vec3 d, float s) { growSegment(level, p, d, s, true); }

int32_t BranchObject::draw(int32_t step) {
  RandomPool& pool = *parameters->random;
  const int32_t value = pool.values[pool.cursor];
  pool.cursor = static_cast<int32_t>((static_cast<int64_t>(pool.cursor) + step) % pool.count);
  return value;
}

float BranchObject::drawAngle(int32_t limit) {
  const uint32_t range = 2u * static_cast<uint32_t>(limit);
  const int64_t angle = static_cast<int64_t>(static_cast<uint32_t>(draw(kAngleStep)) % range) - limit;
  return static_cast<float>(angle);
}

bool BranchObject::reserveLevel(int32_t level, int64_t newVertices, int64_t newFaces) {
  MeshAccumulator& a = *accumulators[level];
  const int64_t vertexNeed = a.vertexCount + newVertices;
  const int64_t faceNeed = a.faceCount + newFaces;
  if (vertexNeed > kBranchLevelVertices || faceNeed > kBranchLevelFaces) return false;
  if (vertexNeed <= a.vertexCapacity && faceNeed <= a.faceCapacity) return true;
  const int32_t vertexRoom = grownRoom(a.vertexCapacity, vertexNeed, kBranchLevelVertices);
  const int32_t faceRoom = grownRoom(a.faceCapacity, faceNeed, kBranchLevelFaces);
  MeshVertex* const vertices = new MeshVertex[vertexRoom];
  MeshFace* const faces = new MeshFace[faceRoom];
  const int32_t keptVertices = a.vertexCount;
  const int32_t keptFaces = a.faceCount;
  std::copy(a.vertices, a.vertices + keptVertices, vertices);
  std::copy(a.faces, a.faces + keptFaces, faces);
  a.releaseArrays();
  a.attach(vertices, faces, vertexRoom, faceRoom);
  // attach starts a new gathering; the copied records are still the gathering.
  a.vertexCount = keptVertices;
  a.faceCount = keptFaces;
  return true;
}

void BranchObject::growSegment(int32_t level, Vec3 p, Vec3 d, float s, bool lighter) {
  if (growthStopped) return;
  const BranchParameters& P = *parameters;
  const int32_t lastLevel = branchLastLevel(P);
  d.normalize();
  const Vec3 centre = added(p, scaled(scaled(d, s), 0.5f));

  // The segment's own geometry, its size checked before anything is made.
  const bool leaf = level == lastLevel;
  if (leaf || (level >= P.firstCardLevel && !(lighter && level == lastLevel - 1))) {
    const int pairs = leaf ? 1 : 3;
    if (!reserveLevel(level, 8 * pairs, 4 * pairs)) {
      growthStopped = true;
      return;
    }
    MeshObject plane;
    plane.makePlane(P.cardSize);
    plane.scaleUv(kCardUvScale, kCardUvScale);
    // Both faces of each card; the crossed cards follow d and its cyclic
    // permutations of components.
    Vec3 axis = d;
    for (int pair = 0; pair < pairs; ++pair) {
      appendAligned(*accumulators[level], plane, centre, axis, false);
      appendAligned(*accumulators[level], plane, centre, negated(axis), false);
      axis = Vec3(axis.y, axis.z, axis.x);
    }
    plane.freeMeshData();
    if (leaf) return;
  } else if (!(lighter && level == lastLevel - 1)) {
    const int64_t segments =
        lighter ? kMinTubeSegments
                : std::max<int64_t>(kMinTubeSegments, (static_cast<int64_t>(P.segmentBase) - level) / 2);
    const bool flared = level == 0;
    if (!reserveLevel(level, flared ? 4 * segments + 4 : 2 * segments + 2, flared ? 6 * segments : 2 * segments)) {
      growthStopped = true;
      return;
    }
    MeshObject tube;
    const float top = P.radiusRatio * P.childScale * s;
    if (flared) {
      tube.makeFlaredTube(s, top, P.radiusRatio * s * (lighter ? kFootWideningLighter : kFootWidening),
                          static_cast<int>(segments));
    } else {
      tube.makeTube(s, top, P.radiusRatio * s, static_cast<int>(segments));
    }
    // The tubes come without normals, and the tube effects light by them.
    tube.resolveFaceVertexPointers();
    tube.computeNormals(kAllFaces);
    appendAligned(*accumulators[level], tube, centre, d, true);
    tube.freeMeshData();
  }

  const int32_t children = branchChildCount(P);
  const int32_t angleLimit = branchMaxAngle(P);
  const bool nextIsLast = level == lastLevel - 1;
  // At the last inner level only some children grow, and none without leaves;
  // when none can, the draws are skipped at once (the cursor ends where the
  // draws would have left it).
  if (nextIsLast && !(P.cardSize > 0.0f)) {
    RandomPool& pool = *P.random;
    const int64_t draws = static_cast<int64_t>(children) * kDrawsPerChild + kDrawsPerTip;
    pool.cursor = static_cast<int32_t>((pool.cursor + draws) % pool.count);
    return;
  }
  for (int32_t k = 0; k < children && !growthStopped; ++k) {
    const float t = static_cast<float>(draw(kPlaceStep) % 100) * 0.01f;
    const float f = (1.0f - t) * P.lowestBranch + t;
    const Vec3 start = added(p, scaled(scaled(d, f), s));
    const float a = drawAngle(angleLimit);
    const float b = drawAngle(angleLimit);
    const float c = drawAngle(angleLimit);
    const bool grows = !nextIsLast || (lighter ? k % 6 == 0 : k % 4 != 0);
    if (!grows) continue;
    Matrix4 rotation;
    rotation.setIdentity();
    rotation.rotateEulerDegrees(c, b, a);
    growSegment(level + 1, start, transformPoint(d, rotation), P.childScale * s, lighter);
  }
  if (growthStopped) return;

  // The tip: its angles are drawn at every inner level; a leaf grows from it
  // only below the last level.
  const Vec3 end = added(p, scaled(d, s));
  const int32_t tipLimit = angleLimit / 5;
  const float a = drawAngle(tipLimit);
  const float b = drawAngle(tipLimit);
  const float c = drawAngle(tipLimit);
  if (nextIsLast) {
    Matrix4 rotation;
    rotation.setIdentity();
    rotation.rotateEulerDegrees(c, b, a);
    growSegment(level + 1, end, transformPoint(d, rotation), P.childScale * s, lighter);
  }
}

}  // namespace kro
