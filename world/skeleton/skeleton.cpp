/*
 * Walks a skeleton's bone tree to blend key frames, turn the current pose into one matrix per bone
 * id, and fold a pose back into the pivots. interpolateKeys sets the pose and marks it changed;
 * buildMatrices then sizes the arrays and fills poseMatrices from the root down. The arrays are
 * indexed by id, so a gap in the ids still takes a slot. These walks start at root, while deletion
 * goes through the owned bone list.
 */
#include "world/skeleton/skeleton.h"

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
  delete[] bindMatrices;
}

void Bone::countIds(const Bone* bone, int32_t* n) {
  if (bone == nullptr) return;
  // Ids 0, 2 and 5 give 6: the result sizes arrays indexed by id and is not a number of bones. A
  // negative id never raises it from 0.
  if (bone->id + 1 > *n) *n = bone->id + 1;
  for (int32_t k = 0; k < bone->childCount; ++k) countIds(bone->children[k], n);
}

void Bone::findById(Bone* bone, Bone** out, int32_t id) {
  if (bone == nullptr) return;
  // The walk goes on after a match, so if two bones share an id the later one in depth-first order
  // wins.
  if (bone->id == id) *out = bone;
  for (int32_t k = 0; k < bone->childCount; ++k) findById(bone->children[k], out, id);
}

void Bone::buildMatrices(Skeleton& skeleton, Matrix4 parent, const Bone* bone) {
  if (bone == nullptr) return;
  Matrix4 m{};
  m.setIdentity();
  // With the pivot moved to the origin, both rotations turn about the joint; the last translate
  // moves it back.
  m.translate(-bone->pivot.x, -bone->pivot.y, -bone->pivot.z);
  m.rotateEulerDegrees(bone->euler.x, bone->euler.y, bone->euler.z);
  m.rotateQuaternion(bone->rotation.w, bone->rotation.x, bone->rotation.y, bone->rotation.z);
  m.translate(bone->pivot.x, bone->pivot.y, bone->pivot.z);
  const Matrix4 posed = multiplyMatrices(m, parent);
  if (bone->id >= 0 && bone->id < skeleton.matrixCount) skeleton.poseMatrices[bone->id] = posed;
  for (int32_t k = 0; k < bone->childCount; ++k) buildMatrices(skeleton, posed, bone->children[k]);
}

void Bone::transformPositions(Matrix4 m, Bone* bone) {
  if (bone == nullptr) return;
  bone->pivot = transformPoint(bone->pivot, m);
  for (int32_t k = 0; k < bone->childCount; ++k) transformPositions(m, bone->children[k]);
}

void Bone::applySkeletonMatrices(const Skeleton& skeleton, Bone* bone) {
  if (bone == nullptr) return;
  if (bone->id >= 0 && bone->id < skeleton.matrixCount) {
    // poseMatrices must already hold this pose. The rotations are cleared below because the pivot
    // now includes them, and a rebuild would otherwise apply them twice.
    bone->pivot = transformPoint(bone->pivot, skeleton.poseMatrices[bone->id]);
  }
  bone->euler = Vec3{};
  bone->rotation.setIdentity();
  for (int32_t k = 0; k < bone->childCount; ++k) applySkeletonMatrices(skeleton, bone->children[k]);
}

int32_t Skeleton::boneCount() const {
  int32_t n = 0;
  Bone::countIds(root, &n);
  return n;
}

namespace {

// A new array of n matrices: the first `keep` copied from old, the rest identity.
Matrix4* grownMatrices(const Matrix4* old, int32_t keep, int32_t n) {
  Matrix4* const grown = new Matrix4[n];
  for (int32_t k = 0; k < n; ++k) {
    if (k < keep) {
      grown[k] = old[k];
    } else {
      grown[k].setIdentity();
    }
  }
  return grown;
}

}  // namespace

void Skeleton::ensureMatrices(int32_t n) {
  if (n <= matrixCount) return;
  // All three grow together because matrixCount is the bound for each; a smaller n returns above
  // and never shrinks them.
  Matrix4** const arrays[] = {&poseMatrices, &storedMatrices, &bindMatrices};
  for (Matrix4** array : arrays) {
    Matrix4* const grown = grownMatrices(*array, matrixCount, n);
    delete[] *array;
    *array = grown;
  }
  matrixCount = n;
}

void Skeleton::buildMatrices() {
  // Sizing comes first, since the walk stores nothing for ids past matrixCount. The changed flag
  // is left as it was.
  ensureMatrices(boneCount());
  Matrix4 identity{};
  identity.setIdentity();
  Bone::buildMatrices(*this, identity, root);
}

void Skeleton::interpolateKeys(int32_t key1, int32_t key2, float t, float pointTolerance) {
  if (key1 < 0 || key1 >= kBoneKeyFrames || key2 < 0 || key2 >= kBoneKeyFrames) return;
  // (1 - t) a + t b: the same line as a + (b - a) t, and exactly a at t = 0
  // and b at t = 1, where a script stops on a key frame.
  const float s = 1.0f - t;
  const auto blend = [s, t](const Vec3& a, const Vec3& b) {
    return Vec3(s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z);
  };
  const int32_t n = boneCount();
  for (int32_t id = 0; id < n; ++id) {
    Bone* bone = nullptr;
    Bone::findById(root, &bone, id);
    if (bone == nullptr) continue;
    // With t = 0.25, keys of 10 and 20 blend to 0.75 * 10 + 0.25 * 20 = 12.5.
    bone->euler = blend(bone->keyEulers[key1], bone->keyEulers[key2]);
    bone->offset = blend(bone->keyOffsets[key1], bone->keyOffsets[key2]);
    bone->scale = blend(bone->keyScales[key1], bone->keyScales[key2]);
    bone->rotation.slerp(bone->keyRotations[key1], bone->keyRotations[key2], t, pointTolerance);
  }
  changed = 1;
}

void Skeleton::ownBone(Bone* bone) { bones.append(bone); }

void Skeleton::deleteBones() {
  for (LinkedList<Bone*>::Node* node = bones.head; node != nullptr; node = node->next) delete node->payload;
  bones.clear();
  root = nullptr;
}

}  // namespace kro
