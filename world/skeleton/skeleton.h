// Skeleton and Bone: the bone tree of one world object, kept in the World's
// skeleton table, and the loose bone sets of the scene reader. Bones carry a
// pivot, a current pose and four key tracks of 128 frames.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/linked_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"

namespace kro {

constexpr int kBoneKeyFrames = 128;
constexpr int kMaxBoneChildren = 16;
// A skeleton block holds at most this many bones; larger counts are refused.
constexpr int32_t kMaxSkeletonBones = 64;
// Block layouts: the full one with offset and scale tracks, and the reduced one without.
constexpr int32_t kSkeletonLayoutFull = 0;
constexpr int32_t kSkeletonLayoutReduced = 1001;
// Fixed header (n, bindOnLoad, placement) and bytes per bone of each layout.
constexpr size_t kSkeletonHeaderBytes = 32;
constexpr size_t kSkeletonFullBoneBytes = 6856;
constexpr size_t kSkeletonReducedBoneBytes = 3760;

class Skeleton;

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

  // The subtree walks below take null as an empty subtree.
  // Raises *n to id + 1 of every bone of the subtree.
  static void countIds(const Bone* bone, int32_t* n);
  // Sets *out to the subtree's bone with this id; leaves it unchanged when there is none.
  static void findById(Bone* bone, Bone** out, int32_t id);
  // poseMatrices[id] := T(-pivot) x Euler x rotation x T(pivot) x parent for
  // the bone, each child then posed under its parent's result. Ids outside
  // the skeleton's matrix arrays are passed over.
  static void buildMatrices(Skeleton& skeleton, Matrix4 parent, const Bone* bone);
  // pivot := pivot x m for every bone of the subtree.
  static void transformPositions(Matrix4 m, Bone* bone);
  // Carries the pose into the pivots: pivot := pivot x poseMatrices[id], and
  // the Euler and quaternion rotations return to rest.
  static void applySkeletonMatrices(const Skeleton& skeleton, Bone* bone);
};

class Skeleton {
 public:
  Bone* root = nullptr;
  Matrix4* poseMatrices = nullptr;    // one per bone id, new[], owned
  Matrix4* storedMatrices = nullptr;  // one per bone id, new[], owned
  // The poseMatrices the skin was bound against, one per bone id, new[], owned;
  // the skinned draw moves vertices by inverse(bind) x pose.
  Matrix4* bindMatrices = nullptr;
  int32_t matrixCount = 0;  // entries in each of the three arrays
  // Set when the pose changes; the skinned draw rebuilds poseMatrices then.
  uint8_t changed = 0;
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

  // Bone ids in the tree: largest id + 1, 0 without root.
  int32_t boneCount() const;
  // Grows the three matrix arrays to at least n entries, new ones identity.
  void ensureMatrices(int32_t n);
  // poseMatrices from the current pose of every bone under root.
  void buildMatrices();
  // Poses every bone between two key frames (t is not clamped); keys outside
  // 0..kBoneKeyFrames-1 do nothing. Builds no matrix, marks the skeleton changed.
  // pointTolerance decides when two rotations are almost opposite.
  void interpolateKeys(int32_t key1, int32_t key2, float t, float pointTolerance);

  // Reads one skeleton block in the given layout. -1 when the block is short or
  // its hierarchy is not a sound forest (over kMaxSkeletonBones bones, an id
  // outside 0..n-1, over kMaxBoneChildren children, a bone listed twice or in
  // a cycle): the skeleton is then left as it was. Otherwise its bones and
  // matrices are replaced and the answer is 1 when bindOnLoad is 1, else 0.
  int32_t read(FILE* file, int32_t layout);
  // Writes the block in the given layout; false when the file refuses it.
  bool write(FILE* file, int32_t layout = kSkeletonLayoutFull) const;
};

// Block size of a skeleton of n bones in a layout.
size_t skeletonBlockBytes(int32_t n, int32_t layout);

}  // namespace kro
