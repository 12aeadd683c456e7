// The two kinds of shadow set: the scene-wide set for the sun and one set per
// light. Each merges the occluders that matter into the accumulator, marks the
// faces that turn away from the light and builds a tree per group of them.
#include <cstdio>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/diagnostic_log.h"
#include "render/renderer.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

constexpr uint32_t kShadowSetsRoom = 0;
constexpr uint32_t kOther = 1;
constexpr uint32_t kShadowSetsOpenAir = 2;
// An object standing within this much of a linked object's footprint keeps
// its shadow for the light even when the links do not reach it.
constexpr float kShadowSetsStandingMargin = 0.3f;
constexpr float kLevelFactor = 0.65f;
constexpr float kMinFacingNormal = 0.5f;
// Scene-wide set without the plants.
constexpr int32_t kSceneModeNoPlants = 1;
// Scene-wide set from the plants' first records.
constexpr int32_t kSceneModeFirstPlants = -2;
constexpr int32_t kLightMergeDepth = 7;
// A marked object other than 1: left in by the standing test.
constexpr uint32_t kStandingMark = 0xFFFFFFFF;

float shadowDotOf(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void releaseCopy(MeshObject* copy) {
  copy->freeMeshData();
  delete copy;
}

}  // namespace

void World::appendOccluder(const MeshObject& mesh, float tolerance, int32_t index) {
  if (accumulator.appendWorldMeshWelded(mesh, tolerance, tolerances)) return;
  char line[256];
  std::snprintf(line, sizeof line, "shadow set: object %d (%s) does not fit the pools; left out\n", index,
                mesh.name);
  writeLog(line);
  leftOutNotices.tell(index, mesh.name, kLeftOutOccluder, "does not fit the pools: left out of a shadow set");
}

void World::mergeObjectsNearLight(int32_t room, float x, float y, float z, float radius, int32_t maxDepth) {
  accumulator.reset();
  for (int32_t i = 0; i < objectCount; ++i) objects[i].mesh->worldIndex = 0;
  markLinkedObjects(-1, room, 0, maxDepth);
  // Objects standing on a reached object shade it even when no link leads to
  // them. Only the linked marks (1) spread; the standing mark does not.
  for (int32_t a = 0; a < objectCount; ++a) {
    const MeshObject& o = *objects[a].mesh;
    if (o.visible != 1 || objects[a].skeleton != nullptr) continue;
    const float* const b = o.worldBounds;
    for (int32_t k = 0; k < objectCount; ++k) {
      MeshObject& other = *objects[k].mesh;
      if (k == a || other.visible != 0) continue;
      const Vec3& pos = other.POS;
      if (b[kMinX] - kShadowSetsStandingMargin < pos.x && pos.x < b[kMaxX] + kShadowSetsStandingMargin &&
          b[kMinZ] - kShadowSetsStandingMargin < pos.z && pos.z < b[kMaxZ] + kShadowSetsStandingMargin) {
        other.visible = kStandingMark;
      }
    }
  }
  const Vec3 light(x, y, z);
  const float level = kLevelFactor * distanceScale;
  for (int32_t i = 0; i < objectCount; ++i) {
    MeshObject& o = *objects[i].mesh;
    if (o.visible == 0 || !boxNearPoint(o.worldBounds, light, radius, level)) continue;
    if (o.objectType == kShadowSetsRoom) {
      o.updateWorldTransform();
      appendOccluder(o, lightWeldTolerance, i);
    } else if (o.objectType == kOther || o.objectType == kShadowSetsOpenAir) {
      MeshObject inverted;
      o.invertedCopyInto(inverted);
      inverted.updateWorldTransform();
      appendOccluder(inverted, lightWeldTolerance, i);
      inverted.freeMeshData();
    }
  }
}

void World::buildLightShadowBsp(int32_t light, float setFactor, float radiusFactor) {
  if (renderer == nullptr || light < 0 || light >= kMaxWorldObjects || light >= kLightCount) return;
  const Vec3 p = renderer->lights[light].position;
  // A light 1e7 or more from every object has no room (-1): nothing is marked,
  // nothing merged, and its set stays empty.
  const int32_t room = lightRoom(p);
  ShadowBsp& set = setFactor > 0.0f ? lightShadows[light].shadowBsp : lightShadows[light].spareShadowBsp;
  set.clear();
  set.homeObject = room;
  mergeObjectsNearLight(room, p.x, p.y, p.z, 2.0f * distanceScale * radiusFactor, kLightMergeDepth);
  accumulator.resolveFaceVertexPointers();
  for (int32_t f = 0; f < accumulator.faceCount; ++f) {
    MeshFace& face = accumulator.faces[f];
    bool facing = false;
    if (face.normal.length() >= kMinFacingNormal) {
      for (int c = 0; c < 3 && !facing; ++c) facing = shadowDotOf(face.normal, p.minus(face.vp[c]->position.x,
                                                                                  face.vp[c]->position.y,
                                                                                  face.vp[c]->position.z)) > 0.0f;
    }
    face.mark = facing ? 1 : 0;
  }
  accumulator.buildFaceAdjacency();
  buildShadowGroups(set, &p);
}

void World::buildSceneShadowBsp(int32_t mode) {
  sceneShadowBsp.clear();
  accumulator.reset();
  for (int32_t i = 0; i < objectCount; ++i) objects[i].mesh->worldIndex = 0;

  // Open-air objects cast on what stands in them and on what they touch.
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    if (o.objectType != kShadowSetsOpenAir || objects[i].skeleton != nullptr || o.dynamic != 0 || o.morphKeyCount != 0) continue;
    for (int32_t k = 0; k < objectCount; ++k) {
      MeshObject& inside = *objects[k].mesh;
      const Vec3& pos = inside.POS;
      if (inside.objectType < kShadowSetsOpenAir && boxHolds(o.worldBounds, pos.x, pos.y, pos.z)) inside.worldIndex = 1;
    }
    const LinkRecord& record = objects[i].links;
    for (int32_t k = 0; k < record.count; ++k) {
      const int32_t n = record.neighbours[k];
      if (objects[n].mesh->objectType >= kShadowSetsOpenAir) continue;
      objects[n].mesh->worldIndex = 1;
      for (int32_t m = 0; m < objects[n].links.count; ++m) objects[objects[n].links.neighbours[m]].mesh->worldIndex = 1;
    }
    MeshObject* const inverted = o.invertedCopy();
    inverted->ROT = o.ROT;
    inverted->POS = o.POS;
    inverted->updateWorldTransform();
    appendOccluder(*inverted, sceneWeldTolerance, i);
    releaseCopy(inverted);
  }

  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& o = *objects[i].mesh;
    if (o.worldIndex == 0 || objects[i].skeleton != nullptr || o.morphKeyCount != 0) continue;
    if (o.objectType != kShadowSetsRoom && o.objectType != kOther) continue;
    MeshObject* const copy = o.objectType == kShadowSetsRoom ? o.clone() : o.invertedCopy();
    copy->ROT = o.ROT;
    copy->POS = o.POS;
    copy->updateWorldTransform();
    appendOccluder(*copy, sceneWeldTolerance, i);
    releaseCopy(copy);
  }

  if (mode != kSceneModeNoPlants && lightMode == 0) {
    for (int32_t n = 0; n < branchCount; ++n) {
      const BranchObject* const first = branches[n].first;
      if (first == nullptr || first->shadowExcluded != 0 || first->parameters == nullptr) continue;
      const BranchObject* const source = mode == kSceneModeFirstPlants ? first : branches[n].second;
      if (source == nullptr) continue;
      for (int32_t level = 0; level <= first->parameters->lastLevel - 2; ++level) {
        MeshObject* const mesh = source->meshes[level];
        if (mesh == nullptr) continue;
        mesh->ROT = Vec3(0, 0, 0);
        mesh->POS = first->position;
        mesh->updateWorldTransform();
        appendOccluder(*mesh, sceneWeldTolerance, -1);
      }
    }
  }

  accumulator.resolveFaceVertexPointers();
  for (int32_t f = 0; f < accumulator.faceCount; ++f) {
    MeshFace& face = accumulator.faces[f];
    face.mark = shadowDotOf(face.normal, sunDirection) > 0.0f ? 0 : 1;
  }
  accumulator.buildFaceAdjacency();
  buildShadowGroups(sceneShadowBsp, nullptr);
}

}  // namespace kro
