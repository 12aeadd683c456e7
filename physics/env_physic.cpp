#include "physics/env_physic.h"

#include "geometry/bsp/face_tree.h"
#include "physics/prop.h"

namespace kro {

float contactMargin = 0.01f;

namespace {

bool inPairTable(int32_t index) { return index >= 0 && index < kMaxPairBodies * kMaxPairBodies; }

// Releases what the cells of a fixed object's face tree hold, then the tree.
void releaseFaceTree(FaceTree& tree) {
  FaceTreeNode* const root = tree.root;
  if (root != nullptr) {
    if (root->kind == kFaceTreeSplit) {
      if (root->front != nullptr) FaceTree::clearCellsRecursive(root->front);
      if (root->back != nullptr) FaceTree::clearCellsRecursive(root->back);
    }
    FaceTree::clearNodeCells(root);
  }
  tree.destroy();
}

// Frees one chain: its links, the dummy body of each point link and the head's row arrays.
void releaseChain(PropLink* link) {
  while (link != nullptr) {
    PropLink* const next = link->next;
    if (link->propB != nullptr && link->propB->dummy != 0) delete link->propB;
    if (link->solverRowStarts != nullptr) {
      delete[] link->solverRowStarts;
      delete[] link->solverRowSizes;
    }
    delete link;
    link = next;
  }
}

}  // namespace

EnvPhysic::EnvPhysic() {
  for (FixedObject& fixed : fixedObjects) fixed.matrix.setIdentity();
}

EnvPhysic::~EnvPhysic() {
  clear();
  delete[] scratch;
}

void EnvPhysic::setPairContact(int32_t index) {
  if (inPairTable(index)) pairCandidates[index] = 1;
}

uint8_t EnvPhysic::getPairContact(int32_t index) const {
  return inPairTable(index) ? pairCandidates[index] : 0;
}

void EnvPhysic::setPairSeparated(int32_t index) {
  if (inPairTable(index)) pairSeparated[index] = 1;
}

uint8_t EnvPhysic::getPairSeparated(int32_t index) const {
  return inPairTable(index) ? pairSeparated[index] : 0;
}

ContactAccumulator* EnvPhysic::scratchRecords() {
  // 15 MB read only by the older step variants: allocated when one first runs.
  // Zeroed, so that no result can depend on what the heap held before.
  if (scratch == nullptr) scratch = new ContactAccumulator[kScratchRecords]();
  return scratch;
}

void EnvPhysic::clear() {
  for (int32_t k = 0; k < fixedObjectCount; ++k) releaseFaceTree(fixedObjects[k].faceTree);
  fixedObjectCount = 0;
  propCount = 0;
  planeCount = 0;
  for (int32_t c = 0; c < chainCount; ++c) {
    releaseChain(chains[c]);
    chains[c] = nullptr;
  }
  chainCount = 0;
}

int32_t EnvPhysic::appendContact(const Vec3& normal, const Vec3& point, uint32_t kind,
                                 uint32_t other) {
  // One call of the box or mesh tests can append hundreds of contacts, so every
  // append checks the room left; a count out of range is treated as full.
  const int32_t index = contactCount;
  if (index < 0 || index >= kMaxContacts) return -1;
  contactNormal[index] = normal;
  contactPoint[index] = point;
  contactKind[index] = kind;
  contactOther[index] = other;
  contactCount = index + 1;
  return index;
}

}  // namespace kro
