// What each per-object record of the World releases, and what it only forgets.
#include "world/world_objects.h"

#include "geometry/plants/branch_object.h"
#include "world/owned_objects.h"
#include "world/skeleton/skeleton.h"

namespace kro {

// Lets go of what the per-object records own, in two ways: the release methods free the meshes,
// containers and bones, while the forget methods only null the pointers. Forgetting a record that
// still holds live objects would leak them, so release has to come first. Where two pointers may
// name one container, the alias is cleared before either is freed.
void WorldObject::release() {
  bumpMapped = 0;
  layerInvertedAfterCompile = 0;
  releaseContainer(markedFaceBuffer);
  releaseContainer(shadowVolume);
  releaseContainer(plainBuffer);
  releaseContainer(lightDirBuffer);
  // The draw may be the layer buffer itself: that one is destroyed once.
  if (layerDraw == layerBuffer) layerDraw = nullptr;
  releaseContainer(layerDraw);
  releaseContainer(layerBuffer);
  releaseContainer(overlayBuffer);
  releaseMesh(mesh);
  releaseMesh(renderMesh);
  releaseMesh(coarseMesh);
  if (skeleton != nullptr) {
    skeleton->deleteBones();
    delete skeleton;
    skeleton = nullptr;
  }
  // Visits all the slots whatever boneCount says; deleting a null slot does nothing.
  for (Bone*& bone : bones) {
    delete bone;
    bone = nullptr;
  }
  boneCount = 0;
  releaseMesh(environmentMesh);
  releaseMesh(physicsCopy);
}

// layerInvertedAfterCompile, visible, animated and links keep their values.
void WorldObject::forget() {
  mesh = nullptr;
  renderMesh = nullptr;
  coarseMesh = nullptr;
  environmentMesh = nullptr;
  physicsCopy = nullptr;
  layerBuffer = nullptr;
  overlayBuffer = nullptr;
  lightDirBuffer = nullptr;
  plainBuffer = nullptr;
  shadowVolume = nullptr;
  layerDraw = nullptr;
  markedFaceBuffer = nullptr;
  skeleton = nullptr;
  bumpMapped = 0;
  boneCount = 0;
  for (Bone*& bone : bones) bone = nullptr;
}

void AddedObject::releaseEffects() {
  releaseContainer(plainBuffer);
  releaseContainer(lightDirBuffer);
  releaseContainer(shadowVolume);
  releaseContainer(mainBuffer);
  releaseContainer(unlitBuffer);
}

void AddedObject::release() {
  releaseEffects();
  releaseMesh(mesh);
  for (AddedAnchor*& anchor : anchors) {
    delete anchor;
    anchor = nullptr;
  }
  mark = 0;
}

void AddedObject::forget() {
  mesh = nullptr;
  shadowVolume = nullptr;
  mainBuffer = nullptr;
  lightDirBuffer = nullptr;
  plainBuffer = nullptr;
  unlitBuffer = nullptr;
  for (AddedAnchor*& anchor : anchors) anchor = nullptr;
  mark = 0;
}

void BranchPair::releaseRecords() {
  releaseBuffer(fileRecord);
  if (first != nullptr) {
    first->releaseSlots();
    // parameters has to go before first, because the pointer to it lives in that record.
    delete first->parameters;
    first->parameters = nullptr;
  }
  if (second != nullptr) second->releaseSlots();
  delete first;
  delete second;
  first = nullptr;
  second = nullptr;
}

// shadowMapSize keeps its value, so it does not tell whether a map is present.
void BranchPair::releaseShadowMap() { releaseBuffer(shadowMap); }

}  // namespace kro
