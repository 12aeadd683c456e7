// Skin binding at load: bone segments from the posed skeleton, the choice of
// each vertex's first bone by distance to the segments, the neighbour vote,
// and the second bone and weights the skinning effect blends.
#include <cmath>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "world/skeleton/skeleton.h"
#include "world/skeleton/skin_smoothing.h"
#include "world/world.h"

namespace kro {
namespace {

// Blend weights of the first, second and third palette matrix.
constexpr float kSkinWeights[4] = {0.85f, 0.1f, 0.05f, 0.0f};
// Distances at or beyond this never choose a segment.
constexpr float kFarthestSegment = 100000.0f;
// Children whose joint lies this far or farther are never the second bone.
constexpr float kFarthestChild = 1000000.0f;
// A longer segment wins over a nearer one by this much in plain distance, and
// by kAlongBias when it also lies the same way as the last one taken.
constexpr float kWeightBias = 1.3f;
constexpr float kAlongBias = 2.0f;

float skinDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 difference(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
float distance(const Vec3& d) { return static_cast<float>(d.length()); }

uint8_t boneByte(int32_t id) { return static_cast<uint8_t>(4 * id); }

Bone* boneWithId(Bone* root, int32_t id) {
  Bone* found = nullptr;
  Bone::findById(root, &found, id);
  return found;
}

}  // namespace

int32_t World::projectOntoSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  Vec3 d = difference(b, a);
  d.normalize();
  const float k = -skinDot(d, p);
  const float along = skinDot(d, a) + k;
  const float t = -along / ((skinDot(d, b) + k) - along);
  const Vec3 ab = difference(b, a);
  closestSegmentPoint = Vec3(a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t);
  return t >= 0.0f && t < 1.0f ? 1 : 0;
}

void World::walkBonesForSkin(Skeleton& skeleton, Bone* bone, Matrix4 matrix) {
  if (bone == nullptr) return;
  if (bone == skeleton.root) {
    const int32_t n = skeleton.boneCount();
    if (skinMode != 0) {
      skeleton.ensureMatrices(n);
      for (int32_t k = 0; k < n; ++k) skeleton.poseMatrices[k] = skeleton.storedMatrices[k];
    } else {
      skeleton.buildMatrices();
    }
    boneSegmentCount = 0;
  }
  const auto append = [this](const Vec3& start, const Vec3& end, int32_t boneId, int32_t child, float weight) {
    if (boneSegmentCount >= kMaxBoneSegments) return;
    boneSegments[boneSegmentCount++] = BoneSegment{start, end, boneId, child, weight};
  };
  if (bone->id < 0 || bone->id >= skeleton.matrixCount) return;
  const Matrix4& pose = skeleton.poseMatrices[bone->id];
  const Vec3 p = transformPoint(bone->pivot, pose);
  for (int32_t k = 0; k < bone->childCount; ++k) {
    const Bone* const c = bone->children[k];
    const Vec3 joint = transformPoint(c->pivot, pose);
    append(p, joint, bone->id, c->id, static_cast<float>(bone->childCount));
    if (skinAllBones != 0 && c->childCount == 0) append(joint, joint, bone->id, -1, 1.0f);
  }
  if (bone->childCount == 0) append(p, p, bone->id, -1, 1.0f);
  for (int32_t k = 0; k < bone->childCount; ++k) walkBonesForSkin(skeleton, bone->children[k], matrix);
}

void World::bindSkinVertices(MeshObject* mesh, Skeleton& skeleton, Matrix4 placement) {
  if (skeleton.root == nullptr) return;
  const bool entryStored = skinMode != 0;
  skinAllBones = 0;
  mesh->updateWorldTransform();

  Bone::transformPositions(placement, skeleton.root);
  skeleton.placeRotation = Vec3{};
  skeleton.placePosition = Vec3{};
  if (!entryStored) {
    skeleton.buildMatrices();
    Bone::applySkeletonMatrices(skeleton, skeleton.root);
  }
  Matrix4 identity{};
  identity.setIdentity();
  walkBonesForSkin(skeleton, skeleton.root, identity);
  skinMode = 0;

  const uint32_t vertexLimit = static_cast<uint32_t>(mesh->vertexCount);
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    for (uint32_t corner : mesh->faces[f].v) {
      if (corner < vertexLimit) mesh->vertices[corner].flag = static_cast<uint16_t>(f);
    }
  }

  // First bone: the nearest segment, longer ones (more children) favoured.
  std::vector<uint8_t> unbound(static_cast<size_t>(mesh->vertexCount), 0);
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    MeshVertex& v = mesh->vertices[i];
    const Vec3 p = v.worldPosition;
    v.newIndex = 0;
    float best = kFarthestSegment;
    int32_t takenWeight = 0;
    Vec3 lastDirection{};
    const BoneSegment* chosen = nullptr;
    for (int32_t s = 0; s < boneSegmentCount; ++s) {
      const BoneSegment& seg = boneSegments[s];
      if (seg.segmentChild < 0) continue;
      const float w = seg.segmentWeight;
      const float wStar = static_cast<float>(takenWeight);
      const float k1 = kWeightBias * w / (kWeightBias * w + wStar);
      const float k2 = kAlongBias * w / (kAlongBias * w + wStar);
      const Vec3 d = projectOntoSegment(seg.segmentStart, seg.segmentEnd, p) == 1
                         ? difference(closestSegmentPoint, p)
                         : difference(seg.segmentStart, p);
      const float dist = distance(d);
      const float along = skinDot(d, lastDirection);
      const bool taken = dist < k1 * best || (dist < k2 * best && along > 0.0f) ||
                         (w == 1.0f && w == wStar && dist < k2 * best && along < 0.0f);
      if (!taken) continue;
      lastDirection = d;
      takenWeight = static_cast<int32_t>(w);
      best = dist;
      chosen = &seg;
    }
    for (int32_t s = 0; s < boneSegmentCount; ++s) {
      const BoneSegment& seg = boneSegments[s];
      if (seg.segmentChild != -1) continue;
      const Vec3 d = difference(seg.segmentStart, p);
      const float dist = distance(d);
      if (!(dist < best)) continue;
      lastDirection = d;
      takenWeight = 1;
      best = dist;
      chosen = &seg;
      v.newIndex = 1;
    }
    if (chosen == nullptr) {
      // Nothing near: the root moves it, alone.
      unbound[i] = 1;
      v.bones[0] = boneByte(skeleton.root->id);
    } else {
      v.bones[0] = boneByte(chosen->segmentBone);
    }
  }

  smoothSkinBones(mesh);

  // Second bone: the child the first bone's segment runs to, when that child
  // carries a segment of its own; otherwise the first bone again.
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    MeshVertex& v = mesh->vertices[i];
    v.bones[1] = v.bones[0];
    const Bone* const b = unbound[i] != 0 ? nullptr : boneWithId(skeleton.root, v.bones[0] / 4);
    if (b != nullptr && b->childCount > 0) {
      const Bone* c = b->childCount == 1 ? b->children[0] : nullptr;
      float nearest = kFarthestChild;
      for (int32_t k = 0; b->childCount > 1 && k < b->childCount; ++k) {
        const Bone* const candidate = b->children[k];
        if (candidate->id < 0 || candidate->id >= skeleton.matrixCount) continue;
        const float dist =
            distance(difference(transformPoint(candidate->pivot, skeleton.poseMatrices[candidate->id]), v.worldPosition));
        if (dist < nearest) {
          nearest = dist;
          c = candidate;
        }
      }
      if (c != nullptr) v.bones[1] = boneByte(c->childCount == 1 ? c->id : b->id);
    }
    // The effect blends a third matrix too: it follows the second.
    v.bones[2] = v.bones[1];
    v.bones[3] = v.bones[1];
    for (int32_t w = 0; w < 4; ++w) v.weights[w] = kSkinWeights[w];
  }

  if (!entryStored) {
    for (int32_t k = 0; k < skeleton.matrixCount; ++k) skeleton.storedMatrices[k] = skeleton.poseMatrices[k];
  }
  skeleton.bindOnLoad = 1;
}

void World::measureBoneExtents(Skeleton& skeleton, Matrix4, MeshObject* mesh, float) {
  skeleton.buildMatrices();
  for (int32_t k = 0; k < skeleton.matrixCount; ++k) skeleton.bindMatrices[k] = skeleton.poseMatrices[k];
  skeleton.changed = 0;
  mesh->updateWorldTransform();
}

}  // namespace kro
