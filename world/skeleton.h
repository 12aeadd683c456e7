// Skeleton and Bone: the bone tree of one world object, kept in the World's
// skeleton table, and the loose bone sets of the scene reader. Bones carry a
// pivot, a current pose and four key tracks of 128 frames.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/matrix4.h"
#include "foundation/quaternion.h"
#include "foundation/vec.h"

namespace kro {

constexpr int kBoneKeyFrames = 128;
constexpr int kMaxBoneChildren = 16;

// Made with new; a skeleton's bones are owned by its bone list, a loose bone
// set's by the World's bone table.
struct Bone {
  int32_t id;
  Vec3 pivot;           // joint position in the skeleton's space
  Quaternion rotation;  // current rotation, identity at construction
  Vec3 euler;           // current Euler rotation in degrees
  Vec3 scale;
  Vec3 offset;
  Quaternion keyRotations[kBoneKeyFrames];
  Vec3 keyEulers[kBoneKeyFrames];
  Vec3 keyOffsets[kBoneKeyFrames];
  Vec3 keyScales[kBoneKeyFrames];
  Bone* parent;
  Bone* children[kMaxBoneChildren];
  int32_t childCount;

  // Pivot and offsets 0, rotations identity, scales 1, no children.
  Bone(Bone* newParent, int32_t newId);

  // Up to kMaxBoneChildren; the caller keeps within it.
  void addChild(Bone* child);
  // Deletes the bone's children recursively, in order, then the bone; null does nothing.
  static void deleteTree(Bone* bone);
};

class Skeleton {
 public:
  Bone* root = nullptr;
  Matrix4* poseMatrices = nullptr;    // one per bone id, new[], owned
  Matrix4* storedMatrices = nullptr;  // one per bone id, new[], owned
  Vec3 placePosition{};
  Vec3 placeRotation{};  // Euler degrees
  uint32_t bindOnLoad = 0;
  // Every bone the skeleton owns, whichever tree holds it: a block may name a
  // second root, which replaces the first as root while the first tree stays
  // owned here.
  LinkedList<Bone*> bones;

  Skeleton() = default;
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // Takes ownership of a bone of this skeleton.
  void ownBone(Bone* bone);
  // Deletes every owned bone and forgets root; the matrix arrays stay.
  void deleteBones();
};

}  // namespace kro
