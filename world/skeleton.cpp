/*
 * Sets up bones at rest and frees them by one of two routes: deleteTree follows the child links,
 * while a skeleton deletes what is on its own list. A bone must go by one route only, or it is
 * deleted twice.
 */
#include "world/skeleton.h"

namespace kro {

Bone::Bone(Bone* newParent, int32_t newId)
    : id(newId), pivot{}, rotation{}, euler{}, scale(1.0f, 1.0f, 1.0f), offset{}, parent(newParent),
      children{}, childCount(0) {
  rotation.setIdentity();
  for (int k = 0; k < kBoneKeyFrames; ++k) {
    keyRotations[k].setIdentity();
    keyEulers[k] = Vec3{};
    keyOffsets[k] = Vec3{};
    keyScales[k] = Vec3(1.0f, 1.0f, 1.0f);
  }
}

void Bone::addChild(Bone* child) { children[childCount++] = child; }

void Bone::deleteTree(Bone* bone) {
  if (bone == nullptr) return;
  for (int32_t k = 0; k < bone->childCount; ++k) deleteTree(bone->children[k]);
  delete bone;
}

Skeleton::~Skeleton() {
  deleteBones();
  delete[] poseMatrices;
  delete[] storedMatrices;
}

void Skeleton::ownBone(Bone* bone) { bones.append(bone); }

void Skeleton::deleteBones() {
  // Deleting a bone does not touch its children, so each listed bone is freed once.
  for (LinkedList<Bone*>::Node* node = bones.head; node != nullptr; node = node->next) delete node->payload;
  bones.clear();
  root = nullptr;
}

}  // namespace kro
