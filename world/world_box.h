// Box helpers of the link and query code: world bounds are six floats, min x,
// max x, min y, max y, min z, max z, and "inside" means strictly inside.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

class MeshObject;

constexpr int kMinX = 0;
constexpr int kMaxX = 1;
constexpr int kMinY = 2;
constexpr int kMaxY = 3;
constexpr int kMinZ = 4;
constexpr int kMaxZ = 5;

inline bool boxHolds(const float* b, float x, float y, float z) {
  return b[kMinX] < x && x < b[kMaxX] && b[kMinY] < y && y < b[kMaxY] && b[kMinZ] < z && z < b[kMaxZ];
}

inline Vec3 boxCentre(const float* b) {
  return Vec3((b[kMinX] + b[kMaxX]) * 0.5f, (b[kMinY] + b[kMaxY]) * 0.5f, (b[kMinZ] + b[kMaxZ]) * 0.5f);
}

// (max x - min x) * (max z - min z)
inline float boxFootprint(const float* b) { return (b[kMaxX] - b[kMinX]) * (b[kMaxZ] - b[kMinZ]); }

// Euclidean distance, compared in double as the mesh code does.
inline double pointDistance(const Vec3& a, const Vec3& b) { return a.minus(b.x, b.y, b.z).length(); }

// An edge of the box comes near p: an end within radius with both ends less
// than level from p in y, or one of the fifteen inner samples of an edge
// within radius and level. The light marking and the occluder merge share it.
bool boxNearPoint(const float* b, const Vec3& p, float radius, float level);

// worldBounds from the vertices' world positions, each min starting at start
// and each max at -start.
void computeWorldBounds(MeshObject& mesh, float start);

}  // namespace kro
