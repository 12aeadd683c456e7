// BranchObject growth: one segment of a plant (tube, crossed cards or a leaf)
// laid into its level's accumulator, then its children and its tip, all
// steered by the RandomPool.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/math/matrix4.h"
#include "geometry/plants/branch_object.h"
#include "geometry/plants/branch_limits.h"
#include "geometry/plants/branch_shapes.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/mesh/mesh_object.h"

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

Vec3 scaled(const Vec3& v, float k) { return Vec3(v.x * k, v.y * k, v.z * k); }
Vec3 added(const Vec3& a, const Vec3& b) { return a.plus(b.x, b.y, b.z); }
Vec3 negated(Vec3 v) {
  v.negate();
  return v;
}

// Puts the mesh's world coordinates at centre with its Y (cards) or Z (tubes)
// axis along the direction, and appends it; the room was reserved. Normals
// take the same turn without the move.
void appendAligned(MeshAccumulator& level, MeshObject& mesh, const Vec3& centre, const Vec3& direction,
                   bool alongZ) {
  Matrix4 positions;
  positions.setIdentity();
  if (alongZ) {
    positions.alignZToDirection(centre.x, centre.y, centre.z, direction.x, direction.y, direction.z);
  } else {
    positions.alignYToDirection(centre.x, centre.y, centre.z, direction.x, direction.y, direction.z);
  }
  Matrix4 normals = positions;
  normals.m[3][0] = 0.0f;
  normals.m[3][1] = 0.0f;
  normals.m[3][2] = 0.0f;
  mesh.transformVertices(positions, normals);
  level.appendWorldMesh(mesh);
}

// Double-sided cards around the centre: one pair along d, or three along d
// and its cyclic permutations of components.
void placeCards(MeshAccumulator& level, MeshObject& card, const Vec3& centre, const Vec3& d, int pairs) {
  Vec3 axis = d;
  for (int pair = 0; pair < pairs; ++pair) {
    appendAligned(level, card, centre, axis, false);
    appendAligned(level, card, centre, negated(axis), false);
    axis = Vec3(axis.y, axis.z, axis.x);
  }
}

// The card plane reaches cardSize each way, with a tenth of the plane's
// texture repeat.
void makeCard(MeshObject& card, const BranchParameters& P) {
  card.makePlane(P.cardSize);
  card.scaleUv(kCardUvScale, kCardUvScale);
}

// A tube of length s, its top radius its children's bottom radius;
// footWidening > 0 makes it the flared foot of the plant.
void makeSegmentTube(MeshObject& tube, const BranchParameters& P, float s, int segments, float footWidening) {
  const float top = P.radiusRatio * P.childScale * s;
  if (footWidening > 0.0f) {
    tube.makeFlaredTube(s, top, P.radiusRatio * s * footWidening, segments);
  } else {
    tube.makeTube(s, top, P.radiusRatio * s, segments);
  }
  // The tubes come without normals, and the tube effects light by them.
  tube.resolveFaceVertexPointers();
  tube.computeNormalsWithoutMorphKeys(kAllFaces);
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
  if (accumulators[level] == nullptr) return false;
  MeshAccumulator& a = *accumulators[level];
  const int64_t vertexNeed = a.vertexCount + newVertices;
  const int64_t faceNeed = a.faceCount + newFaces;
  if (vertexNeed > kBranchLevelVertices || faceNeed > kBranchLevelFaces) return false;
  if (sizing) {
    a.vertexCount = static_cast<int32_t>(vertexNeed);
    a.faceCount = static_cast<int32_t>(faceNeed);
  }
  return true;
}

void BranchObject::growSegment(int32_t level, Vec3 p, Vec3 d, float s, bool lighter) {
  if (growthStopped || level < 0 || level >= kBranchLevels || parameters == nullptr ||
      !branchPoolUsable(parameters->random)) {
    return;
  }
  // Called on its own, outside build, the segment makes its shapes itself.
  std::unique_ptr<BranchShapes> own;
  if (shapes == nullptr && !sizing) {
    own = std::make_unique<BranchShapes>();
    shapes = own.get();
  }
  growSegmentWithShapes(level, p, d, s, lighter);
  if (own != nullptr) shapes = nullptr;
}

void BranchObject::growSegmentWithShapes(int32_t level, Vec3 p, Vec3 d, float s, bool lighter) {
  if (growthStopped) return;
  const BranchParameters& P = *parameters;
  const int32_t lastLevel = branchLastLevel(P);
  d.normalize();
  const Vec3 centre = added(p, scaled(scaled(d, s), 0.5f));

  // The segment's geometry: a leaf card, three crossed cards, a tube, or
  // nothing (the lighter variant at the level before the last). Its size is
  // checked before anything is made; the sizing pass only counts it.
  const bool leaf = level == lastLevel;
  const bool bare = lighter && level == lastLevel - 1;
  if (!bare) {
    const bool cards = leaf || level >= P.firstCardLevel;
    const int pairs = leaf ? 1 : 3;
    const int64_t segments =
        lighter ? kMinTubeSegments
                : std::max<int64_t>(kMinTubeSegments, (static_cast<int64_t>(P.segmentBase) - level) / 2);
    const bool flared = level == 0;
    const int64_t vertices = cards ? 8 * pairs : flared ? 4 * segments + 4 : 2 * segments + 2;
    const int64_t faces = cards ? 4 * pairs : flared ? 6 * segments : 2 * segments;
    if (!reserveLevel(level, vertices, faces)) {
      growthStopped = true;
      return;
    }
    if (!sizing && cards) {
      if (!shapes->cardMade) makeCard(shapes->card, P);
      shapes->cardMade = true;
      placeCards(*accumulators[level], shapes->card, centre, d, pairs);
    }
    if (!sizing && !cards) {
      MeshObject& tube = shapes->tubes[level];
      if (!shapes->tubesMade[level] || shapes->tubeLengths[level] != s) {
        tube.freeMeshData();
        makeSegmentTube(tube, P, s, static_cast<int>(segments),
                        flared ? (lighter ? kFootWideningLighter : kFootWidening) : 0.0f);
        shapes->tubesMade[level] = true;
        shapes->tubeLengths[level] = s;
      }
      appendAligned(*accumulators[level], tube, centre, d, true);
    }
  }
  if (leaf) return;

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
