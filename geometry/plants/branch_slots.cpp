// BranchObject: construction, the value setters, sharing and the release of
// its slots.
#include "geometry/plants/branch_object.h"

#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

namespace {

// The constructor's box is wider than any plant, so an unbuilt record covers
// nothing once inverted.
constexpr float kUnbuiltBoxLimit = 100000.0f;

}  // namespace

BranchObject::BranchObject()
    : shared(0),
      renderer(nullptr),
      meshes{},
      containers{},
      accumulators{},
      parameters(nullptr),
      firstValues{},
      secondValues{},
      faceTotal(0),
      vertexTotal(0),
      position{},
      mergedMesh(nullptr),
      mode(0),
      vector{},
      preparedMin{},
      preparedMax{},
      preparedCentre{},
      prepared(0),
      boundsMin{kUnbuiltBoxLimit, kUnbuiltBoxLimit, kUnbuiltBoxLimit},
      boundsMax{-kUnbuiltBoxLimit, -kUnbuiltBoxLimit, -kUnbuiltBoxLimit},
      shadowExcluded(0),
      growthStopped(false),
      sizing(false),
      shapes(nullptr) {}

void BranchObject::setValuesA(const uint32_t values[5]) {
  for (int i = 0; i < 5; ++i) firstValues[i] = values[i];
}

void BranchObject::setValuesB(const uint32_t values[5]) {
  for (int i = 0; i < 5; ++i) secondValues[i] = values[i];
}

void BranchObject::setMode(int32_t newMode) { mode = newMode; }

void BranchObject::shareMeshesFrom(BranchParameters* newParameters, const BranchObject& other) {
  shared = 1;
  parameters = newParameters;
  for (int i = 0; i < kBranchLevels; ++i) {
    meshes[i] = other.meshes[i];
    containers[i] = other.containers[i];
  }
  boundsMin = other.boundsMin;
  boundsMax = other.boundsMax;
}

// Every slot is visited, not only 0 .. lastLevel: slots past the last level
// are empty after a build, and a record whose parameters changed since must
// not leak or skip one.
void BranchObject::release() {
  for (MeshObject*& mesh : meshes) {
    if (shared != 0) {
      mesh = nullptr;
    } else {
      releaseMesh(mesh);
    }
  }
  releaseMesh(mergedMesh);
}

void BranchObject::releaseSlots() {
  for (int i = 0; i < kBranchLevels; ++i) {
    if (shared != 0) {
      meshes[i] = nullptr;
      containers[i] = nullptr;
    } else {
      releaseContainer(containers[i]);
      releaseMesh(meshes[i]);
    }
  }
  shared = 0;
}

bool sameBranchParameters(const BranchParameters& a, float scaleA, const BranchParameters& b, float scaleB) {
  return a.lastLevel == b.lastLevel && a.maxAngle == b.maxAngle && a.shapeValue == b.shapeValue &&
         a.branchDensity == b.branchDensity && a.segmentBase == b.segmentBase &&
         a.lowestBranch == b.lowestBranch && a.childScale == b.childScale && a.cardSize == b.cardSize &&
         a.radiusRatio == b.radiusRatio && scaleA == scaleB && a.firstCardLevel == b.firstCardLevel;
}

}  // namespace kro
